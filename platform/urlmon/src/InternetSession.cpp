/*
 * Keeps the process's namespace registrations in a vector inside one session object and answers
 * scheme lookups from it. Callers obtain the object through CoInternetGetSession and add or remove
 * registrations through its interface; FindNameSpaceHandler searches the same object, so a change
 * shows in the next lookup. New entries go to the back and searches run from the back, which is
 * what puts the newest registration of a scheme first.
 */
#include "platform/urlmon/InternetSession.h"

#include "platform/com/InterfacedObject.h"

namespace platform::urlmon {
namespace {

using platform::com::ComPtr;
using platform::com::E_INVALIDARG;
using platform::com::E_NOTIMPL;
using platform::com::E_POINTER;
using platform::com::S_OK;

// Folds only A to Z; other code units pass unchanged, so the comparison does not depend on the
// locale.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameSchemeIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// The factory reference lives as long as the entry, so erasing the entry is what gives it up.
struct Registration {
  ComPtr<IClassFactory> factory;
  CLSID clsid;
  std::u16string scheme;
  std::vector<std::u16string> patterns;
};

class TInternetSession final : public platform::com::TInterfacedObject<IInternetSession> {
 public:
  HRESULT QB_STDCALL RegisterNameSpace(IClassFactory* factory, const CLSID& clsid, const char16_t* scheme,
                                       ULONG patternCount, const char16_t* const* patterns, DWORD) override {
    // An empty scheme is refused along with a null one, so no entry can match an empty lookup.
    if (!factory || !scheme || !*scheme) return E_INVALIDARG;
    if (patternCount > 0 && !patterns) return E_POINTER;
    Registration registration{ComPtr<IClassFactory>(factory), clsid, scheme, {}};
    // Null patterns are skipped, so the kept list can be shorter than patternCount: two texts with
    // a null between them leave two patterns.
    for (ULONG i = 0; i < patternCount; ++i)
      if (patterns[i]) registration.patterns.emplace_back(patterns[i]);
    m_registrations.push_back(std::move(registration));
    return S_OK;
  }

  HRESULT QB_STDCALL UnregisterNameSpace(IClassFactory* factory, const char16_t* scheme) override {
    if (!factory || !scheme) return E_INVALIDARG;
    const std::u16string wanted = scheme;
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it) {
      // The factory is matched by pointer, so the caller must pass the same interface pointer it
      // registered.
      if (it->factory.Get() == factory && SameSchemeIgnoringCase(it->scheme, wanted)) {
        // The factory may go with its last reference; it leaves the table first.
        ComPtr<IClassFactory> released = std::move(it->factory);
        // erase needs a forward iterator, and base() of a reverse iterator points one element
        // further on. For a match at index 1 of 3, it.base() is index 2 and std::next(it).base()
        // is index 1.
        m_registrations.erase(std::next(it).base());
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }

  HRESULT QB_STDCALL RegisterMimeFilter(IClassFactory*, const CLSID&, const char16_t*) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL UnregisterMimeFilter(IClassFactory*, const char16_t*) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL CreateBinding(IBindCtx*, const char16_t*, IUnknown*, IUnknown** unknown,
                                   IInternetProtocol** protocol, DWORD) override {
    if (unknown) *unknown = nullptr;
    if (protocol) *protocol = nullptr;
    return E_NOTIMPL;
  }
  HRESULT QB_STDCALL SetSessionOption(DWORD, void*, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT QB_STDCALL GetSessionOption(DWORD, void*, DWORD*, DWORD) override { return E_NOTIMPL; }

  // The answer carries its own factory reference and the scheme as it was registered, so it stays
  // usable after the registration is removed.
  std::optional<NameSpaceHandler> Find(const std::u16string& scheme) const {
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it)
      if (SameSchemeIgnoringCase(it->scheme, scheme)) return NameSpaceHandler{it->factory, it->clsid, it->scheme};
    return std::nullopt;
  }

 private:
  std::vector<Registration> m_registrations;
};

TInternetSession& Session() {
  // Never destroyed: handlers and factories may still be released while the
  // program exits, and the session must outlive them.
  static TInternetSession* session = [] {
    auto* made = new TInternetSession;
    // This reference is never given back, so callers that balance their own references cannot
    // bring the count to zero.
    made->AddRef();
    return made;
  }();
  return *session;
}

}  // namespace

HRESULT CoInternetGetSession(DWORD mode, IInternetSession** session, DWORD reserved) {
  if (!session) return E_POINTER;
  *session = nullptr;
  if (mode != 0 || reserved != 0) return E_INVALIDARG;
  TInternetSession& made = Session();
  // This reference belongs to the caller, who must release it.
  made.AddRef();
  *session = &made;
  return S_OK;
}

std::optional<NameSpaceHandler> FindNameSpaceHandler(const std::u16string& scheme) {
  return Session().Find(scheme);
}

}  // namespace platform::urlmon
