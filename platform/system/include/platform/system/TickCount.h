#pragma once

#include <cstdint>

namespace platform::system {

// Milliseconds since an arbitrary fixed point (the monotonic clock), wrapping
// modulo 2^32. Differences taken modulo 2^32 stay correct across the wrap.
std::uint32_t GetTickCount();

}  // namespace platform::system
