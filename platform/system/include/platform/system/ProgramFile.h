#pragma once

#include <string>

namespace platform::system {

// Full path of the running program's file, symbolic links resolved.
std::string ProgramFilePath();

}  // namespace platform::system
