#pragma once

#include <optional>
#include <string>

namespace e2etest {

// One run of a reader program as a process of its own, started without a
// command interpreter and with no arguments; its standard error goes to a
// file. A process still running when the object goes is ended and waited
// for, so no test leaves one behind.
class TReaderRun {
 public:
  // Raises std::runtime_error when the program cannot be started.
  TReaderRun(const std::string& program, const std::string& errorFile);
  ~TReaderRun();
  TReaderRun(const TReaderRun&) = delete;
  TReaderRun& operator=(const TReaderRun&) = delete;

  // The exit code once the program has ended within the limit.
  std::optional<int> WaitExit(int timeoutMs);
  // Asks the program to close the way the system does from outside: a
  // SIGTERM on Linux, a Ctrl+Break of its console on Windows (the event
  // goes through the console that the test shares with the program).
  // False when the system refused to send the request.
  bool RequestClose();

 private:
  struct Process;
  Process* m_process;
};

}  // namespace e2etest
