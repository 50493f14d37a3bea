#pragma once

#include <string>
#include <vector>

// What a tool's main() sets up before it reads its arguments or writes a
// byte, the same way on every system.
namespace toolcommon {

// The arguments after the program's name, as UTF-8. On Windows they are
// taken from the wide command line, since the narrow argv holds them in
// the 8-bit code page and loses every character outside it.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Standard output and standard error pass bytes through as they are: entry
// content and names must not gain a carriage return before each line feed,
// as they would in the text mode Windows starts them in.
void UseBinaryStandardStreams();

// True when standard error is a terminal, where progress lines make sense.
bool StandardErrorIsTerminal();

}  // namespace toolcommon
