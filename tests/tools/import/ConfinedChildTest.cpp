// The confined child that untrusted decoders run in: what it writes comes
// back, and every way it can go wrong ends as a reason, never in the caller.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ConfinedChild.h"

namespace {

using pack::ConfinedChild;
using pack::ConfinedLimits;
using ::testing::HasSubstr;

// What the child wrote, up to 64 bytes, and how it ended.
std::pair<std::string, std::string> RunConfined(const std::function<int(int)>& work, const ConfinedLimits& limits) {
  ConfinedChild child(work, limits);
  std::string answer;
  char byte = 0;
  while (answer.size() < 64 && child.Read(&byte, 1)) answer += byte;
  return {answer, child.Finish()};
}

// A decoder refused memory by the limit gets std::bad_alloc, and the child
// ends with code 2. A sanitizer's allocator never throws: refused memory, it
// reports and ends the process with the sanitizer's exit code.
#if defined(__SANITIZE_THREAD__)
constexpr const char* kOutOfMemoryEnding = "the decoding ended with code 66";
#elif defined(__SANITIZE_ADDRESS__)
constexpr const char* kOutOfMemoryEnding = "the decoding ended with code 1";
#else
constexpr const char* kOutOfMemoryEnding = "the decoding ended with code 2";
#endif

TEST(ConfinedChildTest, AnswersComeBackAndFailuresBecomeReasons) {
  ConfinedLimits limits;
  limits.extraMemoryBytes = std::uint64_t{128} << 20;
  limits.cpuSeconds = 2;
  limits.silentSeconds = 1;
  struct Case {
    const char* what;
    std::function<int(int)> work;
    std::string answer;
    std::string ending;  // a part of it
    unsigned silentSeconds = 1;
  };
  const std::vector<Case> cases = {
      {"a clean answer", [](int fd) { return write(fd, "abc", 3) == 3 ? 0 : 1; }, "abc", ""},
      {"an exit code", [](int) { return 7; }, "", "the decoding ended with code 7"},
      {"a crash", [](int fd) {
         if (write(fd, "a", 1) != 1) return 1;
         // A sanitizer's runtime catches the signal to report it and ends
         // the process with an exit code of its own; a crash of the
         // release program is the signal's default.
         signal(SIGSEGV, SIG_DFL);
         raise(SIGSEGV);
         return 0;
       },
       "a", "the decoding was killed by signal 11"},
      {"an endless loop, silent", [](int) {
         volatile unsigned long spin = 0;
         for (;;) spin = spin + 1;
         return 0;
       },
       "", "it went 1 second without progress"},
      {"an endless loop, given time", [](int) {
         volatile unsigned long spin = 0;
         for (;;) spin = spin + 1;
         return 0;
       },
       "", "the decoding used more than 2 seconds of processor time", 30},
      {"more memory than it may use", [](int) {
         std::vector<std::string> held;
         for (;;) held.emplace_back(std::size_t{64} << 20, 'x');
         return 0;
       },
       // Time to fill it: under ThreadSanitizer every page touched has
       // shadow pages to fault in, a third of a second for each 64 MiB.
       "", kOutOfMemoryEnding, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    limits.silentSeconds = c.silentSeconds;
    const auto [answer, ending] = RunConfined(c.work, limits);
    EXPECT_EQ(answer, c.answer);
    if (c.ending.empty()) {
      EXPECT_EQ(ending, "");
    } else {
      EXPECT_THAT(ending, HasSubstr(c.ending));
    }
  }
}

}  // namespace
