#include "ServerPath.h"

#include <windows.h>

namespace platform::com {
namespace {

// Paths are carried as UTF-8.
std::wstring Wide(const std::string& text) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                          nullptr);
  return text;
}

}  // namespace

std::string LocalServerPath(const std::string& programFile) {
  if (programFile.find(' ') == std::string::npos) return programFile;
  const std::wstring path = Wide(programFile);
  const DWORD length = ::GetShortPathNameW(path.c_str(), nullptr, 0);
  if (length == 0) return programFile;
  std::wstring shortPath(length, L'\0');
  const DWORD written = ::GetShortPathNameW(path.c_str(), shortPath.data(), length);
  // A file that does not exist, or a volume without short names, keeps its
  // path as it is.
  if (written == 0 || written >= length) return programFile;
  shortPath.resize(written);
  return Utf8(shortPath);
}

}  // namespace platform::com
