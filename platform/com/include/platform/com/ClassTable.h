#pragma once

#include "platform/com/Unknown.h"

// The process's table of registered class objects and the apartment
// bookkeeping of its one COM thread. On Windows these are ole32's own
// functions, handed our objects as they are.
//
// On Linux there is no activation across processes: a class object
// registered here is found only by CoGetClassObject in this process, whatever
// context it was registered for. REGCLS_SUSPENDED is kept as a state (the
// object would stay hidden from other processes until CoResumeClassObjects),
// but this process always finds its own registrations.
namespace platform::com {

inline constexpr DWORD CLSCTX_INPROC_SERVER = 1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 4;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;
inline constexpr DWORD REGCLS_MULTI_SEPARATE = 2;
inline constexpr DWORD REGCLS_SUSPENDED = 4;

// Names another machine to activate on; there is none here.
struct COSERVERINFO;

// Enters object as the class object of clsid; the table holds one reference
// until the registration is revoked. *cookie names the registration.
HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* object, DWORD context, DWORD flags,
                              DWORD* cookie);
// CO_E_OBJNOTREG for a cookie that names no registration.
HRESULT CoRevokeClassObject(DWORD cookie);
// Ends the suspension of every suspended registration.
HRESULT CoResumeClassObjects();
// True while the registration is suspended; false when it is not (or does not exist).
bool IsClassObjectSuspended(DWORD cookie);

// The class object of clsid, asked for iid: the newest registration whose
// context shares a bit with context. REGDB_E_CLASSNOTREG when there is none;
// serverInfo (another machine) is E_INVALIDARG.
HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, COSERVERINFO* serverInfo, const IID& iid,
                         void** object);

// Single-threaded apartment of the calling thread: S_OK for the first call,
// S_FALSE for each further one; every successful call is matched by a
// CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
bool IsComInitialized();

}  // namespace platform::com
