#pragma once

#include <string>
#include <string_view>

// Conventions shared by the command-line tools.
namespace toolcommon {

// Exit status of every tool: 0 done, 1 the work failed (or found faults),
// 2 the command line was wrong.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The text with every control byte (below 0x20, and 0x7F) shown as \xNN,
// so that a name or value stays on one line and cannot drive the terminal.
std::string Printable(std::string_view text);

// True for the arguments that ask for help: --help and -h.
bool IsHelpArgument(std::string_view arg);

}  // namespace toolcommon
