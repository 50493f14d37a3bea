#include "platform/system/TimeOfDay.h"

#include <ctime>

namespace platform::system {

TimeOfDay UtcTimeOfDay() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::time_t seconds = now.tv_sec;
  std::tm utc {};
  ::gmtime_r(&seconds, &utc);
  TimeOfDay time;
  time.hour = utc.tm_hour;
  time.minute = utc.tm_min;
  // A leap second reads as the last second of its minute.
  time.second = utc.tm_sec > 59 ? 59 : utc.tm_sec;
  time.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return time;
}

}  // namespace platform::system
