#include "toolcommon/ProcessSetup.h"

#include <unistd.h>

namespace toolcommon {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  // File names and arguments are bytes here, UTF-8 by convention.
  return std::vector<std::string>(argv + 1, argv + argc);
}

void UseBinaryStandardStreams() {
  // Every stream is binary on this system.
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace toolcommon
