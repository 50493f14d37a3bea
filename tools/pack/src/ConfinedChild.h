#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pack {

// What a child process decoding untrusted data may use.
struct ConfinedLimits {
  // Address space the child may add to what it starts with.
  std::uint64_t extraMemoryBytes = std::uint64_t{1} << 30;
  unsigned cpuSeconds = 300;
  // The longest the child may go without writing anything.
  unsigned silentSeconds = 30;
};

// Runs work in a child process with memory and processor time limited and
// no core dump, so that a decoder that crashes, loops for ever or eats
// memory on damaged data cannot take the caller down. work writes its
// answer to the descriptor it is given; its return value is the child's
// exit code. The caller reads that answer with Read and then asks Finish
// how the child ended. A child still running when the object goes is
// killed.
class ConfinedChild {
 public:
  ConfinedChild(const std::function<int(int fd)>& work, const ConfinedLimits& limits);
  ~ConfinedChild();
  ConfinedChild(const ConfinedChild&) = delete;
  ConfinedChild& operator=(const ConfinedChild&) = delete;

  // Reads exactly count bytes of the answer; false when it ends first, or
  // when the child is silent too long (Finish then says so).
  bool Read(char* into, std::size_t count);

  // Waits for the child's end: "" for exit code 0, else why it failed
  // ("it was killed by signal 11 (Segmentation fault)").
  std::string Finish();

 private:
  void Kill();

  pid_t m_pid = -1;
  int m_fd = -1;
  ConfinedLimits m_limits;
  bool m_timedOut = false;
};

}  // namespace pack
