#pragma once

#include <string>

namespace platform::system {

// Full path of the running program's file, symbolic links resolved, in
// UTF-8.
std::string ProgramFilePath();

// The folder that holds it, in UTF-8.
std::string ProgramFolderPath();

}  // namespace platform::system
