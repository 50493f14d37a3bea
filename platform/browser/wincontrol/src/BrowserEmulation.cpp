/*
 * Tells the system which document mode the browser control uses in a given program, through a
 * per-user registry value named after the program's file, and finds that file name for the running
 * process. The two functions share no state.
 */
#include "platform/browser/wincontrol/BrowserEmulation.h"

#include <windows.h>

#include <vector>

namespace platform::browser::wincontrol {

bool WriteBrowserEmulation(const std::wstring& programFileName) {
  // An empty name would write the key's default value instead of one for a program.
  if (programFileName.empty()) return false;
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kBrowserEmulationKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD mode = kNewestDocumentMode;
  const LSTATUS written = ::RegSetValueExW(key, programFileName.c_str(), 0, REG_DWORD,
                                           reinterpret_cast<const BYTE*>(&mode), sizeof mode);
  ::RegCloseKey(key);
  return written == ERROR_SUCCESS;
}

std::wstring ProgramFileName() {
  // Long paths are allowed: the buffer grows until the name fits.
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A truncated path comes back with length equal to the buffer size, so only a smaller length
    // is a whole path.
    if (length < path.size()) {
      std::wstring full(path.data(), length);
      const std::size_t slash = full.find_last_of(L"\\/");
      return slash == std::wstring::npos ? full : full.substr(slash + 1);
    }
    // Doubling from 260 gives 520, 1040 and so on up to 33280, the last size tried.
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace platform::browser::wincontrol
