#include "platform/urlmon/InternetSession.h"

#include <cstddef>
#include <type_traits>

#include "NameSpaceTable.h"
#include "platform/com/InterfacedObject.h"

namespace platform::urlmon {
namespace {

// Ours, taken before <urlmon.h> makes the names macros.
constexpr HRESULT kOurUseDefault = INET_E_USE_DEFAULT_PROTOCOLHANDLER;
constexpr HRESULT kOurDataNotAvailable = INET_E_DATA_NOT_AVAILABLE;

}  // namespace
}  // namespace platform::urlmon

#include <urlmon.h>

// The session is urlmon's own: every namespace registration goes to it, so
// that the system's bindings (and a browser control on them) reach our
// handlers. Our declarations of its interfaces and structures are checked
// here against the system's.
namespace platform::urlmon {
namespace {

// <urlmon.h> has defined the result codes and SUCCEEDED and FAILED as
// macros: below, those are the system's, with the values of ours.

static_assert(sizeof(BINDINFO) == sizeof(::BINDINFO));
static_assert(offsetof(BINDINFO, cbSize) == offsetof(::BINDINFO, cbSize));
static_assert(offsetof(BINDINFO, szExtraInfo) == offsetof(::BINDINFO, szExtraInfo));
static_assert(offsetof(BINDINFO, stgmedData) == offsetof(::BINDINFO, stgmedData));
static_assert(offsetof(BINDINFO, grfBindInfoF) == offsetof(::BINDINFO, grfBindInfoF));
static_assert(offsetof(BINDINFO, dwBindVerb) == offsetof(::BINDINFO, dwBindVerb));
static_assert(offsetof(BINDINFO, szCustomVerb) == offsetof(::BINDINFO, szCustomVerb));
static_assert(offsetof(BINDINFO, cbstgmedData) == offsetof(::BINDINFO, cbstgmedData));
static_assert(offsetof(BINDINFO, dwOptions) == offsetof(::BINDINFO, dwOptions));
static_assert(offsetof(BINDINFO, dwOptionsFlags) == offsetof(::BINDINFO, dwOptionsFlags));
static_assert(offsetof(BINDINFO, dwCodePage) == offsetof(::BINDINFO, dwCodePage));
static_assert(offsetof(BINDINFO, securityAttributes) == offsetof(::BINDINFO, securityAttributes));
static_assert(offsetof(BINDINFO, iid) == offsetof(::BINDINFO, iid));
static_assert(offsetof(BINDINFO, pUnk) == offsetof(::BINDINFO, pUnk));
static_assert(offsetof(BINDINFO, dwReserved) == offsetof(::BINDINFO, dwReserved));

static_assert(sizeof(STGMEDIUM) == sizeof(::STGMEDIUM));
static_assert(offsetof(STGMEDIUM, tymed) == offsetof(::STGMEDIUM, tymed));
static_assert(offsetof(STGMEDIUM, handle) == offsetof(::STGMEDIUM, hGlobal));
static_assert(offsetof(STGMEDIUM, pUnkForRelease) == offsetof(::STGMEDIUM, pUnkForRelease));

static_assert(sizeof(SECURITY_ATTRIBUTES) == sizeof(::SECURITY_ATTRIBUTES));
static_assert(offsetof(SECURITY_ATTRIBUTES, lpSecurityDescriptor) ==
              offsetof(::SECURITY_ATTRIBUTES, lpSecurityDescriptor));
static_assert(offsetof(SECURITY_ATTRIBUTES, bInheritHandle) == offsetof(::SECURITY_ATTRIBUTES, bInheritHandle));

static_assert(sizeof(PROTOCOLDATA) == sizeof(::PROTOCOLDATA));
static_assert(offsetof(PROTOCOLDATA, grfFlags) == offsetof(::PROTOCOLDATA, grfFlags));
static_assert(offsetof(PROTOCOLDATA, dwState) == offsetof(::PROTOCOLDATA, dwState));
static_assert(offsetof(PROTOCOLDATA, pData) == offsetof(::PROTOCOLDATA, pData));
static_assert(offsetof(PROTOCOLDATA, cbData) == offsetof(::PROTOCOLDATA, cbData));

// The reserved word of Start is pointer-sized.
static_assert(sizeof(std::uintptr_t) == sizeof(::HANDLE_PTR));
static_assert(kOurUseDefault == INET_E_USE_DEFAULT_PROTOCOLHANDLER);
static_assert(kOurDataNotAvailable == INET_E_DATA_NOT_AVAILABLE);
static_assert(BSCF_FIRSTDATANOTIFICATION == ::BSCF_FIRSTDATANOTIFICATION &&
              BSCF_INTERMEDIATEDATANOTIFICATION == ::BSCF_INTERMEDIATEDATANOTIFICATION &&
              BSCF_LASTDATANOTIFICATION == ::BSCF_LASTDATANOTIFICATION &&
              BSCF_DATAFULLYAVAILABLE == ::BSCF_DATAFULLYAVAILABLE &&
              BSCF_AVAILABLEDATASIZEUNKNOWN == ::BSCF_AVAILABLEDATASIZEUNKNOWN);
static_assert(sizeof(IInternetSession) == sizeof(::IInternetSession) &&
              sizeof(IInternetProtocol) == sizeof(::IInternetProtocol));

// The system's session seen through our declaration of its interface. The
// namespace registrations that pass through are also noted, so that this
// program's own binding finds the same handlers as the system's.
class TSystemSession final : public platform::com::TInterfacedObject<IInternetSession> {
 public:
  explicit TSystemSession(IInternetSession* system) : m_system(system) {}

  HRESULT QB_STDCALL RegisterNameSpace(IClassFactory* factory, const CLSID& clsid, const char16_t* scheme,
                                       ULONG patternCount, const char16_t* const* patterns,
                                       DWORD reserved) override {
    const HRESULT result = m_system->RegisterNameSpace(factory, clsid, scheme, patternCount, patterns, reserved);
    if (SUCCEEDED(result)) m_table.Register(factory, clsid, scheme, patternCount, patterns);
    return result;
  }
  HRESULT QB_STDCALL UnregisterNameSpace(IClassFactory* factory, const char16_t* scheme) override {
    const HRESULT result = m_system->UnregisterNameSpace(factory, scheme);
    m_table.Unregister(factory, scheme);
    return result;
  }
  HRESULT QB_STDCALL RegisterMimeFilter(IClassFactory* factory, const CLSID& clsid, const char16_t* mimeType) override {
    return m_system->RegisterMimeFilter(factory, clsid, mimeType);
  }
  HRESULT QB_STDCALL UnregisterMimeFilter(IClassFactory* factory, const char16_t* mimeType) override {
    return m_system->UnregisterMimeFilter(factory, mimeType);
  }
  HRESULT QB_STDCALL CreateBinding(IBindCtx* bindContext, const char16_t* url, IUnknown* outer, IUnknown** unknown,
                                   IInternetProtocol** protocol, DWORD option) override {
    return m_system->CreateBinding(bindContext, url, outer, unknown, protocol, option);
  }
  HRESULT QB_STDCALL SetSessionOption(DWORD option, void* buffer, DWORD bufferLength, DWORD reserved) override {
    return m_system->SetSessionOption(option, buffer, bufferLength, reserved);
  }
  HRESULT QB_STDCALL GetSessionOption(DWORD option, void* buffer, DWORD* bufferLength, DWORD reserved) override {
    return m_system->GetSessionOption(option, buffer, bufferLength, reserved);
  }

  const NameSpaceTable& Table() const { return m_table; }

 private:
  ~TSystemSession() override { m_system->Release(); }

  // One reference, taken by CoInternetGetSession.
  IInternetSession* m_system;
  // The system's session holds the factories' references.
  NameSpaceTable m_table{false};
};

// Made on first success; never destroyed, like the system's own session,
// since handlers and factories may still be released while the program exits.
TSystemSession* g_session = nullptr;

}  // namespace

HRESULT CoInternetGetSession(DWORD mode, IInternetSession** session, DWORD reserved) {
  if (!session) return E_POINTER;
  *session = nullptr;
  // The system answers every request itself, and gives its one session.
  ::IInternetSession* system = nullptr;
  const HRESULT result = ::CoInternetGetSession(mode, &system, reserved);
  if (FAILED(result) || !system) return FAILED(result) ? result : E_FAIL;
  if (!g_session) {
    g_session = new TSystemSession(reinterpret_cast<IInternetSession*>(system));
    g_session->AddRef();
  } else {
    system->Release();
  }
  g_session->AddRef();
  *session = g_session;
  return S_OK;
}

std::optional<NameSpaceHandler> FindNameSpaceHandler(const std::u16string& scheme) {
  if (!g_session) return std::nullopt;
  return g_session->Table().Find(scheme);
}

}  // namespace platform::urlmon
