#pragma once

#include <cstdint>

namespace platform::system {

// A time of day in UTC.
struct TimeOfDay {
  int hour = 0;         // 0..23
  int minute = 0;       // 0..59
  int second = 0;       // 0..59
  int millisecond = 0;  // 0..999
};

// The current time of day in UTC from the system clock.
TimeOfDay UtcTimeOfDay();

// ((hour * 60 + minute) * 60 + second) * 1000 + millisecond.
std::uint32_t MsSinceMidnight(const TimeOfDay& time);

}  // namespace platform::system
