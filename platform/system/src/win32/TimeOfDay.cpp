/*
 * Splits the system's UTC clock into hour, minute, second and millisecond.
 */
#include "platform/system/TimeOfDay.h"

#include <windows.h>

namespace platform::system {

TimeOfDay UtcTimeOfDay() {
  SYSTEMTIME now{};
  ::GetSystemTime(&now);
  TimeOfDay time;
  time.hour = now.wHour;
  time.minute = now.wMinute;
  // A second of 60 is answered as 59.
  time.second = now.wSecond > 59 ? 59 : now.wSecond;
  time.millisecond = now.wMilliseconds;
  return time;
}

}  // namespace platform::system
