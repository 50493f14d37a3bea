#pragma once

#include <string>
#include <string_view>

#include "platform/system/Text.h"

namespace settings {

// True for the characters that trimming removes: code 32 or less, which is
// the space and every control character, the zero byte included.
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The text without blanks at either end.
std::string_view Trim(std::string_view text);

using platform::system::SameTextAscii;
using platform::system::UpperCaseAscii;

}  // namespace settings
