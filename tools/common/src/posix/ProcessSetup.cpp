#include "toolcommon/ProcessSetup.h"

#include <unistd.h>

namespace toolcommon {

void UseBinaryStandardStreams() {
  // Every stream is binary on this system.
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace toolcommon
