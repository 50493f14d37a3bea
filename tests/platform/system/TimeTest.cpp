/*
 * Compares the platform's tick counter and time of day with the standard clocks. Both values wrap,
 * the counter at 32 bits and the time of day at midnight, so differences are taken modulo the
 * range rather than by plain subtraction.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/system/TickCount.h"
#include "platform/system/TimeOfDay.h"

using namespace platform::system;

namespace {

constexpr std::int64_t kDayMs = 86400000;

// Distance between two times of day, taking the midnight wrap into account.
std::int64_t DayDistance(std::int64_t a, std::int64_t b) {
  // The inner remainder can be negative, so a day is added before the second one. For a = 10 and b
  // = 86399990, d is 20; with the two swapped d is 86399980, and the shorter way round gives 20
  // again.
  const std::int64_t d = ((a - b) % kDayMs + kDayMs) % kDayMs;
  return std::min(d, kDayMs - d);
}

}  // namespace

TEST(TickCount, CountsMillisecondsOfTheMonotonicClock) {
  using namespace std::chrono;
  const auto steady = static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  const std::uint32_t t0 = GetTickCount();
#if !defined(_WIN32)
  // On Linux the counter is the monotonic clock itself; Windows counts from
  // its own start, apart from the clock the library reads.
  EXPECT_LE(static_cast<std::uint32_t>(t0 - steady), 5u) << "tick " << t0 << " steady " << steady;
#else
  (void)steady;
#endif
  std::this_thread::sleep_for(milliseconds(30));
  const std::uint32_t t1 = GetTickCount();
  // Unsigned subtraction stays right when the counter passes 2^32 between the readings. A small
  // step backwards becomes a huge value and breaks the upper bound below.
  EXPECT_GE(static_cast<std::uint32_t>(t1 - t0), 30u);
  EXPECT_LT(static_cast<std::uint32_t>(t1 - t0), 60000u) << "went backwards or jumped";
}

TEST(TimeOfDay, MillisecondsSinceMidnight) {
  struct Case {
    TimeOfDay time;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0},
      {{1, 2, 3, 4}, 3723004},
      {{12, 0, 0, 0}, 43200000},
      {{23, 59, 59, 999}, 86399999},
  };
  for (const auto& c : cases) EXPECT_EQ(MsSinceMidnight(c.time), c.expected) << c.expected;
}

TEST(TimeOfDay, AgreesWithTheSystemClockInUtc) {
  using namespace std::chrono;
  const TimeOfDay now = UtcTimeOfDay();
  const auto reference = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % kDayMs;
  EXPECT_GE(now.hour, 0);
  EXPECT_LE(now.hour, 23);
  EXPECT_GE(now.minute, 0);
  EXPECT_LE(now.minute, 59);
  EXPECT_GE(now.second, 0);
  EXPECT_LE(now.second, 59);
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LE(now.millisecond, 999);
  EXPECT_LE(DayDistance(MsSinceMidnight(now), reference), 1000);
}
