#include "platform/system/TickCount.h"

#include <windows.h>

namespace platform::system {

std::uint32_t GetTickCount() {
  // Milliseconds since the system started, wrapping after 49.7 days.
  return static_cast<std::uint32_t>(::GetTickCount64());
}

}  // namespace platform::system
