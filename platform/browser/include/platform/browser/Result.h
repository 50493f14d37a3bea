#pragma once

#include "platform/com/Result.h"

namespace platform::browser {

// The result codes the browser's host speaks are the COM layer's: 0 is
// success, 1 is "not handled, go on as usual", negative values are failures.
using HResult = platform::com::HRESULT;

inline constexpr HResult kOk = platform::com::S_OK;
inline constexpr HResult kFalse = platform::com::S_FALSE;
inline constexpr HResult kFail = platform::com::E_FAIL;
inline constexpr HResult kInvalidArg = platform::com::E_INVALIDARG;

inline constexpr bool Failed(HResult result) { return platform::com::FAILED(result); }

}  // namespace platform::browser
