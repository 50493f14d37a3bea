#pragma once

#include <string>

namespace testsupport {

// The path of the tests' waiting program: it runs for the number of
// milliseconds its one argument gives, then ends with exit code 0.
std::string WaitingProgramPath();

// A program started by a test, without a command interpreter. It is ended
// and waited for when the object goes, so no test leaves one running.
class TChildProgram {
 public:
  // Starts program with one argument; raises std::runtime_error when it
  // cannot be started.
  TChildProgram(const std::string& program, const std::string& argument);
  ~TChildProgram();
  TChildProgram(const TChildProgram&) = delete;
  TChildProgram& operator=(const TChildProgram&) = delete;

  // Waits up to timeoutMs for the program to end; true when it has.
  bool WaitForEnd(int timeoutMs);
  // Ends the program at once and waits for it.
  void Kill();

 private:
  struct Handle;
  Handle* m_handle;
};

}  // namespace testsupport
