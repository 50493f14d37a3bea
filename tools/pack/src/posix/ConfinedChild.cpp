/*
 * Runs a function in a forked child with limits on memory and processor time, and hands the parent
 * what it writes through a pipe. Read collects the bytes, Finish waits for the child and puts its
 * end into words (empty for success), and the destructor kills a child not yet waited for. Once
 * waited for, m_pid is -1, so no later call signals a reused process number.
 */
#include "../ConfinedChild.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "pack/PackError.h"

namespace pack {

namespace {

// The address space the process holds now, from /proc/self/statm (in pages).
std::uint64_t CurrentAddressSpace() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

void Limit(int resource, std::uint64_t soft, std::uint64_t hard) {
  const rlimit limit{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard)};
  setrlimit(resource, &limit);
}

}  // namespace

ConfinedChild::ConfinedChild(const std::function<int(int fd)>& work, const ConfinedLimits& limits)
    : m_limits(limits) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw PackError(std::string("cannot make a pipe: ") + std::strerror(errno));
  // The child starts with a copy of the parent's address space, which counts against its limit: a
  // parent holding 200 MiB with 64 MiB extra allowed gives 264 MiB.
  const std::uint64_t addressSpace = CurrentAddressSpace() + limits.extraMemoryBytes;
  m_pid = fork();
  if (m_pid < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    throw PackError(std::string("cannot start a process: ") + std::strerror(errno));
  }
  if (m_pid == 0) {
    close(pipeEnds[0]);
    Limit(RLIMIT_CORE, 0, 0);
    Limit(RLIMIT_AS, addressSpace, addressSpace);
    // SIGXCPU at the soft limit, SIGKILL a second later.
    Limit(RLIMIT_CPU, limits.cpuSeconds, limits.cpuSeconds + 1);
    int code = 2;
    try {
      code = work(pipeEnds[1]);
    } catch (...) {
    }
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the
    // parent.
    _exit(code);
  }
  // While the parent held a write end, read could never report the end of the data.
  close(pipeEnds[1]);
  m_fd = pipeEnds[0];
}

ConfinedChild::~ConfinedChild() {
  Kill();
  if (m_fd >= 0) close(m_fd);
}

bool ConfinedChild::Read(char* into, std::size_t count) {
  while (count > 0 && !m_timedOut) {
    pollfd wait{m_fd, POLLIN, 0};
    // The time starts afresh with each wait, so it bounds silence, not the whole run.
    const int ready = poll(&wait, 1, static_cast<int>(m_limits.silentSeconds * 1000));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      m_timedOut = true;
      Kill();
      return false;
    }
    const ssize_t got = read(m_fd, into, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    count -= static_cast<std::size_t>(got);
  }
  return count == 0;
}

std::string ConfinedChild::Finish() {
  if (m_timedOut) {
    return "it went " + std::to_string(m_limits.silentSeconds) +
           (m_limits.silentSeconds == 1 ? " second" : " seconds") + " without progress";
  }
  // Closed before waiting: a child blocked on a full pipe would otherwise never end, and neither
  // would waitpid.
  if (m_fd >= 0) {
    close(m_fd);
    m_fd = -1;
  }
  int status = 0;
  while (m_pid > 0 && waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    return code == 0 ? "" : "the decoding ended with code " + std::to_string(code);
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (signal == SIGXCPU || signal == SIGKILL)
      return "the decoding used more than " + std::to_string(m_limits.cpuSeconds) + " seconds of processor time";
    return "the decoding was killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  }
  return "the decoding ended abnormally";
}

void ConfinedChild::Kill() {
  // kill() with 0 or -1 would signal a whole group of processes instead of one child.
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

}  // namespace pack
