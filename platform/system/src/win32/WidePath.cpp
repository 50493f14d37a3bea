/*
 * Converts text between UTF-8 and UTF-16, each way with one call that measures and one that fills.
 * WidePath refuses bad input, while Utf8FromWide takes what the system gives.
 */
#include "WidePath.h"

#include <windows.h>

namespace platform::system::win32 {

std::optional<std::wstring> WidePath(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
  // Zero means the bytes are not valid UTF-8; empty text was answered above, as an empty name and
  // not as a failure.
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), length);
  // A zero character would end the name early: such a name names nothing.
  if (wide.find(L'\0') != std::wstring::npos) return std::nullopt;
  return wide;
}

// With no flags set, an unpaired surrogate becomes U+FFFD, so such a name does not convert back to
// itself.
std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
  return utf8;
}

}  // namespace platform::system::win32
