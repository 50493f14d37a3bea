#pragma once

#include <string>

namespace SimExe {

// The entry name as a path below the extraction folder: both "\" and "/"
// separate levels, and the name's 8-bit text becomes path text (UTF-8 on
// Windows).
std::string EntryRelativePath(const std::string& name);

// False for a name that would be written outside the extraction folder, or
// to something that is not a file of its own: an absolute path, a ".."
// level, a drive prefix such as "C:", a zero byte (the system would cut the
// path there), and on Windows a device name such as CON or a level of dots
// and blanks alone. "." and empty levels stay inside
// and are allowed: "A/./B" and "A//B" both name A/B.
bool EntryStaysInside(const std::string& name);

}  // namespace SimExe
