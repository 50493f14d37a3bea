#pragma once

#include <string>
#include <vector>

namespace packtest {

struct ProcessResult {
  // The exit status, or -1 when the program did not exit normally.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the program with the arguments (no shell), waits for it and returns
// what it wrote to stdout and stderr. Raises std::runtime_error when it
// cannot be started.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);

}  // namespace packtest
