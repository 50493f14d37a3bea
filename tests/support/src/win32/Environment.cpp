#include "Environment.h"

#include <stdlib.h>

#include <random>
#include <stdexcept>
#include <system_error>

namespace testsupport {

std::filesystem::path MakeFreshFolder(const std::filesystem::path& prefix) {
  // A folder is made only where none was: create_directory answers false
  // for one that exists. Its ACL is the user's temporary folder's.
  std::random_device seed;
  std::mt19937 random(seed());
  const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
    std::filesystem::path path = prefix;
    path += suffix;
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path;
    if (error) throw std::runtime_error("cannot create " + path.string() + ": " + error.message());
  }
  throw std::runtime_error("no fresh folder name next to " + prefix.string());
}

namespace {

std::wstring Wide(const std::string& utf8) {
  const std::u8string text(utf8.begin(), utf8.end());
  return std::filesystem::path(text).native();
}

}  // namespace

bool GetEnvironmentValue(const std::string& name, std::string& value) {
  const wchar_t* found = _wgetenv(Wide(name).c_str());
  if (found == nullptr) return false;
  const std::u8string text = std::filesystem::path(found).u8string();
  value.assign(text.begin(), text.end());
  return true;
}

// The wide environment, which the system's own calls read as well.
void SetEnvironmentValue(const std::string& name, const std::string& value) {
  _wputenv_s(Wide(name).c_str(), Wide(value).c_str());
}

void RemoveEnvironmentValue(const std::string& name) { _wputenv_s(Wide(name).c_str(), L""); }

}  // namespace testsupport

#include <windows.h>

#include "testsupport/Wine.h"

namespace testsupport {

bool RunningUnderWine() {
  // Wine's own system library names its version; Windows' has no such call.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testsupport
