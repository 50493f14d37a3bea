/*
 * Folds a time of day into one millisecond count; 23:59:59.999 gives 86399999, which fits easily
 * in 32 bits.
 */
#include "platform/system/TimeOfDay.h"

namespace platform::system {

std::uint32_t MsSinceMidnight(const TimeOfDay& time) {
  return ((static_cast<std::uint32_t>(time.hour) * 60u + static_cast<std::uint32_t>(time.minute)) * 60u +
          static_cast<std::uint32_t>(time.second)) * 1000u +
         static_cast<std::uint32_t>(time.millisecond);
}

}  // namespace platform::system
