#pragma once

#include <cstdint>

namespace platform::browser {

// The result codes the browser's host speaks: 0 is success, 1 is "not
// handled, go on as usual", negative values are failures.
using HResult = std::int32_t;

inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);

inline constexpr bool Failed(HResult result) { return result < 0; }

}  // namespace platform::browser
