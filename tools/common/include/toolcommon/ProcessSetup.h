#pragma once

// What a tool's main() sets up before it writes a byte, the same way on
// every system (its arguments come from platform/system's CommandLine.h).
namespace toolcommon {

// Standard output and standard error pass bytes through as they are: entry
// content and names must not gain a carriage return before each line feed,
// as they would in the text mode Windows starts them in.
void UseBinaryStandardStreams();

// True when standard error is a terminal, where progress lines make sense.
bool StandardErrorIsTerminal();

}  // namespace toolcommon
