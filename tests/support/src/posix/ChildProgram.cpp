/*
 * Starts a program with one argument, polls for its end and kills it if need be. The ended flag
 * records that the process has been reaped; the destructor calls Kill, so the process does not
 * outlive its object.
 */
#include "testsupport/ChildProgram.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

std::string WaitingProgramPath() { return QUILLBOOK_WAITING_PROGRAM; }

struct TChildProgram::Handle {
  pid_t pid = -1;
  bool ended = false;
};

TChildProgram::TChildProgram(const std::string& program, const std::string& argument) : m_handle(new Handle) {
  std::string first = program;
  std::string second = argument;
  // The list must end in null and point to writable text, hence the two copies.
  std::vector<char*> argv{first.data(), second.data(), nullptr};
  if (::posix_spawn(&m_handle->pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    delete m_handle;
    throw std::runtime_error("cannot start " + program);
  }
}

TChildProgram::~TChildProgram() {
  Kill();
  delete m_handle;
}

bool TChildProgram::WaitForEnd(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!m_handle->ended) {
    int status = 0;
    if (::waitpid(m_handle->pid, &status, WNOHANG) == m_handle->pid) {
      m_handle->ended = true;
      break;
    }
    // Tested after the check for the end, so a timeout of 0 still looks once.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void TChildProgram::Kill() {
  // Once reaped, the process number may belong to another process, so it must not be signalled
  // again.
  if (m_handle->ended) return;
  ::kill(m_handle->pid, SIGKILL);
  int status = 0;
  ::waitpid(m_handle->pid, &status, 0);
  m_handle->ended = true;
}

}  // namespace testsupport
