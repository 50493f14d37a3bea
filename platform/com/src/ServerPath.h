#pragma once

#include <string>

namespace platform::com {

// The program file as the class registration's LocalServer32 value names
// it. The system starts the server from that value's text, so a path with
// a blank is given in its short (8.3) form on Windows, where the file
// system has one. Linux has no short form: the path stands as it is.
std::string LocalServerPath(const std::string& programFile);

}  // namespace platform::com
