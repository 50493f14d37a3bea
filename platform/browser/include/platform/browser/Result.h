#pragma once

#include "platform/com/Result.h"

// A Windows source may have seen <windows.h> first, whose result codes and
// FAILED are macros: they are set aside here as in the COM layer's header.
#pragma push_macro("S_OK")
#pragma push_macro("S_FALSE")
#pragma push_macro("E_FAIL")
#pragma push_macro("E_INVALIDARG")
#pragma push_macro("FAILED")
#undef S_OK
#undef S_FALSE
#undef E_FAIL
#undef E_INVALIDARG
#undef FAILED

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

#pragma pop_macro("S_OK")
#pragma pop_macro("S_FALSE")
#pragma pop_macro("E_FAIL")
#pragma pop_macro("E_INVALIDARG")
#pragma pop_macro("FAILED")
