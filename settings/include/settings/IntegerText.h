#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace settings {

// Converts a text to a signed 32-bit integer, or nothing when it does not
// convert. Leading spaces are skipped. Decimal: an optional "+" or "-" and
// decimal digits, within the signed 32-bit range. Hexadecimal: "$", "0x",
// "0X", "x" or "X" and hexadecimal digits, at most eight significant ones,
// the 32-bit pattern read as signed ("$FFFFFFFF" is -1); no sign may stand
// before the prefix. Any other character, including trailing ones, and any
// value out of range makes the whole text fail.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// As TryStrToInt; raises EConvertError when the text does not convert.
std::int32_t StrToInt(std::string_view text);

}  // namespace settings
