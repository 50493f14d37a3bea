#include "platform/system/ProgramFile.h"

#include <windows.h>

#include <string>

#include "WidePath.h"

namespace platform::system {

std::string ProgramFilePath() {
  // The module's own name, as long as it is: the call cuts a name that does
  // not fit and says so only by filling the whole buffer.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return win32::Utf8FromWide(name);
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace platform::system
