/*
 * Measures how far a function raises resident memory by running it in a forked child. The child
 * sends the growth, a newline and the answer through a pipe, and the parent splits the report at
 * the first newline, so the answer may hold more.
 */
#include "testsupport/ChildMemory.h"

#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <string>

namespace testsupport {

namespace {

// A "Name:   123 kB" line of /proc/self/status, in bytes; 0 when missing.
std::size_t StatusBytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  return 0;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the loop goes on from where it stopped.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

ChildOutcome RunInChild(const std::function<std::string()>& work) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(pipeEnds[0]);
    // Restart the peak at what the child holds now (the parent's pages it
    // shares count as its own).
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const std::size_t base = StatusBytes("VmRSS");
    std::string answer;
    try {
      answer = work();
    } catch (const std::exception& error) {
      answer = std::string("exception: ") + error.what();
    }
    // The high-water mark still counts memory that work has already freed.
    const std::size_t peak = StatusBytes("VmHWM");
    WriteAll(pipeEnds[1], std::to_string(peak > base ? peak - base : 0) + "\n" + answer);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[4096];
  // Reads to the end before waiting: a child with more to send than the pipe holds would block in
  // write and never exit.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ChildOutcome outcome;
  const std::size_t newline = report.find('\n');
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || newline == std::string::npos) return outcome;
  outcome.finished = true;
  outcome.peakGrowthBytes = std::stoull(report.substr(0, newline));
  outcome.answer = report.substr(newline + 1);
  return outcome;
}

}  // namespace testsupport
