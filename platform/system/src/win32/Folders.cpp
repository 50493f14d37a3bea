#include "platform/system/Folders.h"

#include <windows.h>
#include <userenv.h>

#include "WidePath.h"
#include "platform/system/Paths.h"

namespace platform::system {

namespace {

// A call that fills a buffer and answers the length it needs when the
// buffer is too small, as GetCurrentDirectoryW and GetTempPathW do.
template <typename Fill>
std::wstring GrowingBuffer(Fill fill) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = fill(static_cast<DWORD>(text.size()), text.data());
    if (length == 0) return {};
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(length + 1);
  }
}

std::string EnvironmentPath(const wchar_t* name) {
  return win32::Utf8FromWide(GrowingBuffer(
      [name](DWORD size, wchar_t* buffer) { return ::GetEnvironmentVariableW(name, buffer, size); }));
}

}  // namespace

std::string GetCurrentDir() {
  return win32::Utf8FromWide(
      GrowingBuffer([](DWORD size, wchar_t* buffer) { return ::GetCurrentDirectoryW(size, buffer); }));
}

bool SetCurrentDir(const std::string& path) {
  const std::optional<std::wstring> wide = win32::WidePath(path);
  return wide && !wide->empty() && ::SetCurrentDirectoryW(wide->c_str()) != 0;
}

std::string TempFolderPath() {
  // TMP, TEMP, the user's profile or the Windows folder, in that order; the
  // environment is read on every call. The answer ends with "\".
  return WithClosingSeparator(
      win32::Utf8FromWide(GrowingBuffer([](DWORD size, wchar_t* buffer) { return ::GetTempPathW(size, buffer); })));
}

std::vector<std::string> HomeFolders() {
  std::vector<std::string> homes;
  const std::string profile = EnvironmentPath(L"USERPROFILE");
  if (IsAbsolutePath(profile)) homes.push_back(profile);
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    ::GetUserProfileDirectoryW(token, nullptr, &size);
    std::wstring wide(size, L'\0');
    if (size > 0 && ::GetUserProfileDirectoryW(token, wide.data(), &size)) {
      wide.resize(wide.find(L'\0') == std::wstring::npos ? wide.size() : wide.find(L'\0'));
      const std::string fromToken = win32::Utf8FromWide(wide);
      if (IsAbsolutePath(fromToken) && (homes.empty() || homes[0] != fromToken)) homes.push_back(fromToken);
    }
    ::CloseHandle(token);
  }
  return homes;
}

std::string SystemDriveRoot() {
  // The drive of the Windows folder: "C:\" for C:\Windows.
  const std::wstring windows =
      GrowingBuffer([](DWORD size, wchar_t* buffer) { return ::GetSystemWindowsDirectoryW(buffer, size); });
  const std::string path = win32::Utf8FromWide(windows);
  const std::size_t root = RootLength(path);
  return root > 0 ? WithClosingSeparator(path.substr(0, root)) : std::string("C:\\");
}

}  // namespace platform::system
