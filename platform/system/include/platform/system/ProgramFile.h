#pragma once

#include <string>

namespace platform::system {

// Full path of the running program's file, symbolic links resolved, in
// UTF-8.
std::string ProgramFilePath();

}  // namespace platform::system
