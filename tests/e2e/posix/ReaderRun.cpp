/*
 * Forks, points the child's standard error at the given file and executes the program, then
 * follows it by polling waitpid. A child can be reaped only once, so Poll keeps the exit code, and
 * WaitExit and the destructor both rely on that stored value.
 */
#include "../ReaderRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace e2etest {

struct TReaderRun::Process {
  pid_t pid = -1;
  std::optional<int> exit;

  bool Poll() {
    if (exit) return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) return false;
    // A death by signal is told apart from an exit: SIGTERM, 15, gives 143.
    exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
};

TReaderRun::TReaderRun(const std::string& program, const std::string& errorFile) : m_process(new Process) {
  const int error = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (error < 0) {
    delete m_process;
    throw std::runtime_error("cannot make " + errorFile);
  }
  m_process->pid = ::fork();
  if (m_process->pid == 0) {
    ::dup2(error, STDERR_FILENO);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(error);
  if (m_process->pid < 0) {
    delete m_process;
    throw std::runtime_error("cannot start " + program);
  }
}

TReaderRun::~TReaderRun() {
  if (!m_process->Poll()) {
    ::kill(m_process->pid, SIGKILL);
    ::waitpid(m_process->pid, nullptr, 0);
  }
  delete m_process;
}

std::optional<int> TReaderRun::WaitExit(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Poll comes before the clock, so a limit of 0 still looks once.
  while (!m_process->Poll() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return m_process->exit;
}

bool TReaderRun::RequestClose() { return ::kill(m_process->pid, SIGTERM) == 0; }

}  // namespace e2etest
