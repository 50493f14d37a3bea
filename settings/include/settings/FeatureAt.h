#pragma once

#include <optional>
#include <string_view>

namespace settings {

// The character of the feature string at a position counted from 1, or
// nothing (unset) when the position lies outside the string. Unset compares
// unequal to every flag, so FeatureAt(f, 18) == '1' is false for a short f.
std::optional<char> FeatureAt(std::string_view feature, int position);

}  // namespace settings
