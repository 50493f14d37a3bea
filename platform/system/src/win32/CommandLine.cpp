/*
 * Gives the program's arguments without the program name, split from the system's UTF-16 command
 * line and converted by WideToPath; argv serves only when that split fails.
 */
#include "platform/system/CommandLine.h"

#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

#include <memory>

#include "platform/system/CodePage.h"

namespace platform::system {

namespace {

// CommandLineToArgvW puts the pointers and their strings in one block, so a single LocalFree
// releases everything.
struct LocalFreer {
  void operator()(wchar_t** block) const { ::LocalFree(block); }
};

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalFreer> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!wide) return argc < 1 ? std::vector<std::string>() : std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    const wchar_t* argument = wide.get()[i];
    arguments.push_back(WideToPath(
        WideString(argument, argument + std::char_traits<wchar_t>::length(argument))));
  }
  return arguments;
}

}  // namespace platform::system
