#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace testsupport {

// What a piece of work answered in a child process of its own, and how much
// memory the child took for it above what it held when it began.
struct ChildOutcome {
  bool finished = false;  // the child ended normally and reported
  std::string answer;
  std::size_t peakGrowthBytes = 0;
};

// Runs work in a forked child, so that the peak of its resident memory
// belongs to that work alone. An exception becomes the answer
// "exception: " + its message.
ChildOutcome RunInChild(const std::function<std::string()>& work);

// A limit on a peak of memory as the test would set it, widened in a
// sanitizer build. Under AddressSanitizer the allocator pads every block and
// keeps freed ones aside for a while before their memory is used again, so
// that a copy that was freed still counts in the peak; under
// ThreadSanitizer every byte the program touches has shadow bytes of its
// own, resident beside it.
constexpr std::size_t MemoryLimit(std::size_t bytes) {
#if defined(__SANITIZE_THREAD__)
  return bytes * 4;
#elif defined(__SANITIZE_ADDRESS__)
  return bytes * 2;
#else
  return bytes;
#endif
}

}  // namespace testsupport
