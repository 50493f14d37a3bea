/*
 * Provides the process's single session object, which passes namespace calls to its table and
 * answers E_NOTIMPL to the rest of the interface. Registrations made through CoInternetGetSession
 * and lookups by FindNameSpaceHandler meet in that one table.
 */
#include "platform/urlmon/InternetSession.h"

#include "NameSpaceTable.h"
#include "platform/com/InterfacedObject.h"

namespace platform::urlmon {
namespace {

using platform::com::E_INVALIDARG;
using platform::com::E_NOTIMPL;
using platform::com::E_POINTER;
using platform::com::S_OK;

// The session of this program's own URL moniker service: its namespace
// table, which the binding reads.
class TInternetSession final : public platform::com::TInterfacedObject<IInternetSession> {
 public:
  // The reserved argument is ignored; the table checks the others, and its result goes back
  // unchanged.
  HRESULT QB_STDCALL RegisterNameSpace(IClassFactory* factory, const CLSID& clsid, const char16_t* scheme,
                                       ULONG patternCount, const char16_t* const* patterns, DWORD) override {
    return m_table.Register(factory, clsid, scheme, patternCount, patterns);
  }
  HRESULT QB_STDCALL UnregisterNameSpace(IClassFactory* factory, const char16_t* scheme) override {
    return m_table.Unregister(factory, scheme);
  }

  HRESULT QB_STDCALL RegisterMimeFilter(IClassFactory*, const CLSID&, const char16_t*) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL UnregisterMimeFilter(IClassFactory*, const char16_t*) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL CreateBinding(IBindCtx*, const char16_t*, IUnknown*, IUnknown** unknown,
                                   IInternetProtocol** protocol, DWORD) override {
    // The outputs are cleared before the refusal, so a caller that looks at them anyway finds null
    // rather than an old pointer.
    if (unknown) *unknown = nullptr;
    if (protocol) *protocol = nullptr;
    return E_NOTIMPL;
  }
  HRESULT QB_STDCALL SetSessionOption(DWORD, void*, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL GetSessionOption(DWORD, void*, DWORD*, DWORD) override { return E_NOTIMPL; }

  // Read-only access for lookups; changes go through the two namespace methods.
  const NameSpaceTable& Table() const { return m_table; }

 private:
  // The table holds its own factory references, so a caller may release its factory once it is
  // registered.
  NameSpaceTable m_table{true};
};

TInternetSession& Session() {
  // Never destroyed: handlers and factories may still be released while the
  // program exits, and the session must outlive them.
  static TInternetSession* session = [] {
    auto* made = new TInternetSession;
    // The session's own reference, never released, keeps the count above zero however often
    // callers get and release it.
    made->AddRef();
    return made;
  }();
  return *session;
}

}  // namespace

HRESULT CoInternetGetSession(DWORD mode, IInternetSession** session, DWORD reserved) {
  if (!session) return E_POINTER;
  *session = nullptr;
  // By now the output is null, so a call refused for a nonzero mode or reserved leaves no stale
  // pointer behind.
  if (mode != 0 || reserved != 0) return E_INVALIDARG;
  TInternetSession& made = Session();
  made.AddRef();
  *session = &made;
  return S_OK;
}

std::optional<NameSpaceHandler> FindNameSpaceHandler(const std::u16string& scheme) {
  return Session().Table().Find(scheme);
}

}  // namespace platform::urlmon
