#pragma once

#include <cstdint>
#include <string>

// The shell's "open". The names follow the platform's (SW_SHOW is kSwShow,
// ShellExecute is ShellExecuteUtf8, its text being UTF-8) and never are the
// platform's own: <windows.h> makes those macros. The values are the
// platform's.
namespace platform::shell {

// Show commands: how the started program's first window is shown. On Linux
// the started program or handler decides its own window, so the value is
// accepted and not used.
constexpr int kSwHide = 0;
constexpr int kSwShowNormal = 1;
constexpr int kSwShow = 5;

// Results of ShellExecute: a value above 32 is success, 32 or less an error.
constexpr std::intptr_t kShellExecuteOk = 42;
constexpr std::intptr_t kSeErrFnf = 2;            // the file does not exist
constexpr std::intptr_t kSeErrPnf = 3;            // the working folder does not exist
constexpr std::intptr_t kSeErrAccessDenied = 5;   // the program could not be started
constexpr std::intptr_t kSeErrNoAssoc = 31;       // no handler, or an operation other than "open"

// Performs the shell's "open" action (an empty operation means the same;
// letter case is ignored) on file and does not wait for what it starts.
//
// Windows: the system's ShellExecuteW with the same arguments, and its
// answer; ownerWindow is the window that owns the shell's own messages.
//
// Linux:
// - file naming a regular file with execute permission (a relative name is
//   taken from directory, or from the working folder when directory is
//   empty): the program is started with parameters split by
//   SplitCommandLine, in directory when one is given. The program is
//   detached: nothing waits for it and no finished child is left behind.
// - anything else (a web address or other URI, a document, a folder): the
//   desktop's default handler for it is launched; a path is handed over as a
//   file:// URI. Parameters are not used.
// Paths and addresses travel as argument vectors, never through a command
// interpreter. ownerWindow is opaque and may be null; no window is shown
// there, so it is not used.
std::intptr_t ShellExecuteUtf8(void* ownerWindow, const std::string& operation, const std::string& file,
                           const std::string& parameters, const std::string& directory, int showCommand);

}  // namespace platform::shell
