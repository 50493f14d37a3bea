#pragma once

#include <string>
#include <vector>

namespace platform::system {

// The program's command line after the program name, each argument UTF-8
// text as paths are. On Linux these are argv's. On Windows they are read
// from the process's wide command line, split as the C runtime splits it:
// argv there holds the arguments in the 8-bit code page, which has no form
// for many names.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform::system
