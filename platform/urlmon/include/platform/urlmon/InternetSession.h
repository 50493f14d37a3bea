#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/ClassFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"
#include "platform/urlmon/Protocol.h"

namespace platform::urlmon {

using platform::com::CLSID;
using platform::com::IClassFactory;

// A bind context of the URL moniker service; only passed through here.
class IBindCtx;

// The process's URL moniker session: the table of namespace handlers. What
// the comments below say of the answers is what this program's own session
// on Linux does; on Windows the session is urlmon's, which answers in its
// own way where it differs (it accepts the removal of a registration it
// does not have, for one).
class IInternetSession : public IUnknown {
 public:
  static constexpr IID kIid{0x79EAC9E7, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};
  using Parent = IUnknown;

  // From now on requests of scheme (compared without regard to case) go to a
  // new handler made by factory; the newest registration of a scheme comes
  // first. The session holds a reference to factory until the registration
  // is removed. Patterns are kept with the registration but narrow nothing:
  // every URL of the scheme is offered to the handler.
  virtual HRESULT QB_STDCALL RegisterNameSpace(IClassFactory* factory, const CLSID& clsid, const char16_t* scheme,
                                               ULONG patternCount, const char16_t* const* patterns,
                                               DWORD reserved) = 0;
  // Removes the newest registration of factory for scheme; E_INVALIDARG when
  // there is none.
  virtual HRESULT QB_STDCALL UnregisterNameSpace(IClassFactory* factory, const char16_t* scheme) = 0;
  // Filters for content types, bindings made outside a moniker and session
  // options: the rest of the session's table, which this program does not
  // use (E_NOTIMPL from this program's own session).
  virtual HRESULT QB_STDCALL RegisterMimeFilter(IClassFactory* factory, const CLSID& clsid,
                                                const char16_t* mimeType) = 0;
  virtual HRESULT QB_STDCALL UnregisterMimeFilter(IClassFactory* factory, const char16_t* mimeType) = 0;
  virtual HRESULT QB_STDCALL CreateBinding(IBindCtx* bindContext, const char16_t* url, IUnknown* outer,
                                           IUnknown** unknown, IInternetProtocol** protocol, DWORD option) = 0;
  virtual HRESULT QB_STDCALL SetSessionOption(DWORD option, void* buffer, DWORD bufferLength, DWORD reserved) = 0;
  virtual HRESULT QB_STDCALL GetSessionOption(DWORD option, void* buffer, DWORD* bufferLength, DWORD reserved) = 0;

 protected:
  ~IInternetSession() = default;
};

inline constexpr IID IID_IInternetSession = IInternetSession::kIid;

// The one session of the process (made on first use); mode and reserved
// must be 0. On Windows it is urlmon's session, seen through a layer that
// notes the namespace registrations made through it for
// FindNameSpaceHandler and passes every call on.
HRESULT CoInternetGetSession(DWORD mode, IInternetSession** session, DWORD reserved);

// One namespace registration as the binding sees it.
struct NameSpaceHandler {
  platform::com::ComPtr<IClassFactory> factory;
  CLSID clsid;
  std::u16string scheme;
};

// The handler that a request of scheme goes to: the newest registration of
// the scheme made through CoInternetGetSession's session, or nothing.
std::optional<NameSpaceHandler> FindNameSpaceHandler(const std::u16string& scheme);

}  // namespace platform::urlmon
