/*
 * Switches standard output and error to binary, so the C runtime does not turn LF into CR LF.
 */
#include "toolcommon/ProcessSetup.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace toolcommon {

void UseBinaryStandardStreams() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool StandardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

}  // namespace toolcommon
