#pragma once

#include <string>
#include <string_view>

namespace settings {

// True for the characters that trimming removes: code 32 or less, which is
// the space and every control character, the zero byte included.
constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The text without blanks at either end.
std::string_view Trim(std::string_view text);

// a to z become A to Z; every other byte stays as it is.
std::string UpperCaseAscii(std::string_view text);

// Equal when the texts differ at most in the letter case of a to z.
bool SameTextAscii(std::string_view a, std::string_view b);

}  // namespace settings
