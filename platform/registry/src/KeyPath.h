#pragma once

#include <string>
#include <vector>

namespace platform::registry {

// True when the path starts at the root ("\Software").
bool IsAbsoluteKeyPath(const std::string& path);

// The names of a "\"-separated key path, empty parts skipped.
std::vector<std::string> SplitKeyPath(const std::string& path);

// Joins names with "\".
std::string JoinKeyPath(const std::vector<std::string>& names);

// The form names are compared in: ASCII letters lower-cased, every other
// byte kept, so names in any 8-bit code page compare byte for byte.
std::string FoldName(const std::string& name);

}  // namespace platform::registry
