#include "platform/com/ClassTable.h"

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <set>

#include "platform/com/Stream.h"

// Every result code we declare. The list is read twice: before <objbase.h>
// the names are ours, after it they are the system's macros.
#define QB_RESULT_CODES(X)                                                                                  \
  X(S_OK) X(S_FALSE) X(E_NOTIMPL) X(E_NOINTERFACE) X(E_POINTER) X(E_FAIL) X(E_PENDING) X(E_UNEXPECTED)      \
  X(E_OUTOFMEMORY) X(E_INVALIDARG) X(STG_E_INVALIDFUNCTION) X(CLASS_E_NOAGGREGATION)                        \
  X(CLASS_E_CLASSNOTAVAILABLE) X(REGDB_E_CLASSNOTREG) X(CO_E_OBJNOTREG)
#define QB_CODE_VALUE(name) name,

namespace platform::com {
namespace {

constexpr HRESULT kOurCodes[] = {QB_RESULT_CODES(QB_CODE_VALUE)};

}  // namespace
}  // namespace platform::com

#include <objbase.h>

// The class table and the apartment are ole32's own; these functions only
// hand our objects to it. Our interfaces are the system's tables, and our
// structures the system's layouts, which the compiler checks here against
// the system's own declarations.
namespace platform::com {
namespace {

static_assert(sizeof(GUID) == sizeof(::GUID));
static_assert(offsetof(GUID, Data1) == offsetof(::GUID, Data1));
static_assert(offsetof(GUID, Data2) == offsetof(::GUID, Data2));
static_assert(offsetof(GUID, Data3) == offsetof(::GUID, Data3));
static_assert(offsetof(GUID, Data4) == offsetof(::GUID, Data4));

static_assert(sizeof(FILETIME) == sizeof(::FILETIME));
static_assert(sizeof(STATSTG) == sizeof(::STATSTG));
static_assert(alignof(STATSTG) == alignof(::STATSTG));
static_assert(offsetof(STATSTG, pwcsName) == offsetof(::STATSTG, pwcsName));
static_assert(offsetof(STATSTG, type) == offsetof(::STATSTG, type));
static_assert(offsetof(STATSTG, cbSize) == offsetof(::STATSTG, cbSize));
static_assert(offsetof(STATSTG, mtime) == offsetof(::STATSTG, mtime));
static_assert(offsetof(STATSTG, ctime) == offsetof(::STATSTG, ctime));
static_assert(offsetof(STATSTG, atime) == offsetof(::STATSTG, atime));
static_assert(offsetof(STATSTG, grfMode) == offsetof(::STATSTG, grfMode));
static_assert(offsetof(STATSTG, grfLocksSupported) == offsetof(::STATSTG, grfLocksSupported));
static_assert(offsetof(STATSTG, clsid) == offsetof(::STATSTG, clsid));
static_assert(offsetof(STATSTG, grfStateBits) == offsetof(::STATSTG, grfStateBits));
static_assert(offsetof(STATSTG, reserved) == offsetof(::STATSTG, reserved));

// The types and values the interfaces and flags are declared with.
static_assert(std::is_same_v<HRESULT, ::HRESULT> && std::is_same_v<ULONG, ::ULONG> &&
              std::is_same_v<DWORD, ::DWORD> && std::is_same_v<BOOL, ::BOOL>);
constexpr HRESULT kSystemCodes[] = {QB_RESULT_CODES(QB_CODE_VALUE)};
static_assert(std::size(kOurCodes) == std::size(kSystemCodes));
constexpr bool SameCodes() {
  for (std::size_t i = 0; i < std::size(kOurCodes); ++i)
    if (kOurCodes[i] != kSystemCodes[i]) return false;
  return true;
}
static_assert(SameCodes());
static_assert(CLSCTX_INPROC_SERVER == ::CLSCTX_INPROC_SERVER && CLSCTX_INPROC_HANDLER == ::CLSCTX_INPROC_HANDLER &&
              CLSCTX_LOCAL_SERVER == ::CLSCTX_LOCAL_SERVER);
static_assert(REGCLS_SINGLEUSE == ::REGCLS_SINGLEUSE && REGCLS_MULTIPLEUSE == ::REGCLS_MULTIPLEUSE &&
              REGCLS_MULTI_SEPARATE == ::REGCLS_MULTI_SEPARATE && REGCLS_SUSPENDED == ::REGCLS_SUSPENDED);
static_assert(STREAM_SEEK_SET == ::STREAM_SEEK_SET && STREAM_SEEK_CUR == ::STREAM_SEEK_CUR &&
              STREAM_SEEK_END == ::STREAM_SEEK_END && STGTY_STREAM == ::STGTY_STREAM &&
              STATFLAG_NONAME == ::STATFLAG_NONAME);

// The interfaces carry nothing but their table pointer, as the system's do.
static_assert(sizeof(IUnknown) == sizeof(::IUnknown) && sizeof(IStream) == sizeof(::IStream) &&
              sizeof(IClassFactory) == sizeof(::IClassFactory));

const ::GUID& System(const GUID& guid) { return reinterpret_cast<const ::GUID&>(guid); }

// ole32 keeps no state that can be asked whether a registration is still
// suspended, so the cookies registered suspended are noted here.
std::set<DWORD>& SuspendedCookies() {
  static std::set<DWORD>* cookies = new std::set<DWORD>;
  return *cookies;
}

}  // namespace

HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* object, DWORD context, DWORD flags,
                              DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!object) return E_INVALIDARG;
  const HRESULT result =
      ::CoRegisterClassObject(System(clsid), reinterpret_cast<::IUnknown*>(object), context, flags, cookie);
  if (SUCCEEDED(result) && (flags & REGCLS_SUSPENDED) != 0) SuspendedCookies().insert(*cookie);
  return result;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  SuspendedCookies().erase(cookie);
  return ::CoRevokeClassObject(cookie);
}

HRESULT CoResumeClassObjects() {
  const HRESULT result = ::CoResumeClassObjects();
  if (SUCCEEDED(result)) SuspendedCookies().clear();
  return result;
}

bool IsClassObjectSuspended(DWORD cookie) { return SuspendedCookies().count(cookie) != 0; }

HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, COSERVERINFO* serverInfo, const IID& iid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return ::CoGetClassObject(System(clsid), context, reinterpret_cast<::COSERVERINFO*>(serverInfo), System(iid),
                            object);
}

HRESULT CoInitialize(void*) { return ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

void CoUninitialize() { ::CoUninitialize(); }

bool IsComInitialized() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  return SUCCEEDED(::CoGetApartmentType(&type, &qualifier));
}

}  // namespace platform::com
