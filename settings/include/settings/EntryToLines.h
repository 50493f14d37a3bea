#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/system/Text.h"

namespace settings {

// Lines longer than this are cut to this many characters.
inline constexpr std::size_t kMaxLineLength = 4096;

// Turns an entry's text into its lines: blanks are trimmed from both ends of
// the whole text, the text ends before its first zero byte, lines are split
// at CR LF only (a lone CR or LF stays inside its line), empty lines inside
// the text stay, lines are not trimmed, and long lines are cut. An empty text
// gives one empty line. Used for the settings and for the page list.
std::vector<platform::system::AnsiString> EntryToLines(std::string_view text);

}  // namespace settings
