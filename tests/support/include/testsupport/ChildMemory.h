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

}  // namespace testsupport
