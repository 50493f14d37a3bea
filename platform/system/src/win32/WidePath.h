#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::system::win32 {

// Paths are carried as UTF-8 and handed to the wide calls as UTF-16.
// Nothing when the text is not valid UTF-8 (no such file can exist).
std::optional<std::wstring> WidePath(std::string_view utf8);

// UTF-16 from the system back to UTF-8.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace platform::system::win32
