#include "ServerPath.h"

#include <windows.h>

#include <filesystem>

#include "platform/system/Paths.h"

namespace platform::com {

std::string LocalServerPath(const std::string& programFile) {
  if (programFile.find(' ') == std::string::npos) return programFile;
  // Paths are carried as UTF-8.
  const std::wstring path = platform::system::PathFromUtf8(programFile).native();
  const DWORD length = ::GetShortPathNameW(path.c_str(), nullptr, 0);
  if (length == 0) return programFile;
  std::wstring shortPath(length, L'\0');
  const DWORD written = ::GetShortPathNameW(path.c_str(), shortPath.data(), length);
  // A file that does not exist, or a volume without short names, keeps its
  // path as it is.
  if (written == 0 || written >= length) return programFile;
  shortPath.resize(written);
  return platform::system::Utf8FromPath(std::filesystem::path(shortPath));
}

}  // namespace platform::com
