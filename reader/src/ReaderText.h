#pragma once

#include <string>
#include <string_view>
#include "platform/system/Text.h"

// The text rules that the reader window's page operations share.
namespace Unit1 {

// Every occurrence of what, searched left to right with the search going on
// after each match, removed from text; an empty what removes nothing.
std::string RemoveAll(std::string_view text, std::string_view what);

// Every occurrence of what replaced by with, left to right.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with);

using platform::system::LowerCaseAscii;

// Equal when the texts differ only in letter case, as the user's locale
// folds it; 8-bit text in the system code page.
bool SameTextLocale(const std::string& a, const std::string& b);

}  // namespace Unit1
