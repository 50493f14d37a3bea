#pragma once

#include <string>
#include <vector>

#include "platform/registry/Registry.h"

namespace platform::registry {

// True when the path starts at the root ("\Software").
bool IsAbsoluteKeyPath(const std::string& path);

// The names of a "\"-separated key path, empty parts skipped.
std::vector<std::string> SplitKeyPath(const std::string& path);

// Joins names with "\".
std::string JoinKeyPath(const std::vector<std::string>& names);

// The names a key path leads to from the open key's names.
std::vector<std::string> KeyPathTarget(const std::vector<std::string>& openNames, const std::string& path);

// The key's full name for messages: "HKEY_CURRENT_USER\Software\...".
std::string DescribeKey(RootKey root, const std::vector<std::string>& names);

// The form names are compared in: ASCII letters lower-cased, every other
// byte kept, so names in any 8-bit code page compare byte for byte.
std::string FoldName(const std::string& name);

}  // namespace platform::registry
