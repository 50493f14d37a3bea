#pragma once

#include <string>

namespace SimExe {

// The entry name as a path below the extraction folder: both "\" and "/"
// separate levels.
std::string EntryRelativePath(const std::string& name);

// False for a name that would be written outside the extraction folder: an
// absolute path, a ".." level, a drive prefix such as "C:", or a zero byte
// (the system would cut the path there). "." and empty levels stay inside
// and are allowed: "A/./B" and "A//B" both name A/B.
bool EntryStaysInside(const std::string& name);

}  // namespace SimExe
