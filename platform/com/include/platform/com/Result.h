#pragma once

#include <cstdint>

// Result codes spoken at the COM boundary. Bit 31 set means failure.
//
// <windows.h> (through <winerror.h>) defines these names as macros with the
// same values. A Windows source that includes it before this header would
// have its macros expand inside the declarations below, so they are set
// aside while ours are declared and come back afterwards. In a source that
// sees the macros, the unqualified names mean the system's codes, which are
// the same values of the same type.
#pragma push_macro("S_OK")
#pragma push_macro("S_FALSE")
#pragma push_macro("E_NOTIMPL")
#pragma push_macro("E_NOINTERFACE")
#pragma push_macro("E_POINTER")
#pragma push_macro("E_FAIL")
#pragma push_macro("E_PENDING")
#pragma push_macro("E_UNEXPECTED")
#pragma push_macro("E_OUTOFMEMORY")
#pragma push_macro("E_INVALIDARG")
#pragma push_macro("STG_E_INVALIDFUNCTION")
#pragma push_macro("CLASS_E_NOAGGREGATION")
#pragma push_macro("CLASS_E_CLASSNOTAVAILABLE")
#pragma push_macro("REGDB_E_CLASSNOTREG")
#pragma push_macro("CO_E_OBJNOTREG")
#pragma push_macro("SUCCEEDED")
#pragma push_macro("FAILED")
#undef S_OK
#undef S_FALSE
#undef E_NOTIMPL
#undef E_NOINTERFACE
#undef E_POINTER
#undef E_FAIL
#undef E_PENDING
#undef E_UNEXPECTED
#undef E_OUTOFMEMORY
#undef E_INVALIDARG
#undef STG_E_INVALIDFUNCTION
#undef CLASS_E_NOAGGREGATION
#undef CLASS_E_CLASSNOTAVAILABLE
#undef REGDB_E_CLASSNOTREG
#undef CO_E_OBJNOTREG
#undef SUCCEEDED
#undef FAILED

namespace platform::com {

// The integer types of the Windows interfaces: LONG and ULONG are 32 bits
// there, and are long. On Linux long has 64 bits, so the fixed-size types
// stand in.
#if defined(_WIN32)
using HRESULT = long;
using ULONG = unsigned long;
using DWORD = unsigned long;
#else
using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
#endif
// The 32-bit truth value of the interfaces (never C++ bool, which is one byte).
using BOOL = int;

static_assert(sizeof(HRESULT) == 4 && sizeof(ULONG) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4);

constexpr HRESULT MakeResult(std::uint32_t bits) { return static_cast<HRESULT>(static_cast<std::int32_t>(bits)); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
inline constexpr HRESULT E_PENDING = MakeResult(0x8000000Au);
inline constexpr HRESULT E_UNEXPECTED = MakeResult(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeResult(0x80030001u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeResult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeResult(0x80040154u);
inline constexpr HRESULT CO_E_OBJNOTREG = MakeResult(0x800401FBu);

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

}  // namespace platform::com

#pragma pop_macro("S_OK")
#pragma pop_macro("S_FALSE")
#pragma pop_macro("E_NOTIMPL")
#pragma pop_macro("E_NOINTERFACE")
#pragma pop_macro("E_POINTER")
#pragma pop_macro("E_FAIL")
#pragma pop_macro("E_PENDING")
#pragma pop_macro("E_UNEXPECTED")
#pragma pop_macro("E_OUTOFMEMORY")
#pragma pop_macro("E_INVALIDARG")
#pragma pop_macro("STG_E_INVALIDFUNCTION")
#pragma pop_macro("CLASS_E_NOAGGREGATION")
#pragma pop_macro("CLASS_E_CLASSNOTAVAILABLE")
#pragma pop_macro("REGDB_E_CLASSNOTREG")
#pragma pop_macro("CO_E_OBJNOTREG")
#pragma pop_macro("SUCCEEDED")
#pragma pop_macro("FAILED")
