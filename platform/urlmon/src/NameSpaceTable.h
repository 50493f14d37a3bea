#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/urlmon/InternetSession.h"

namespace platform::urlmon {

// The namespace registrations of the process, newest last, as the
// binding looks them up.
class NameSpaceTable {
 public:
  // holdsFactories: the table holds a reference to each factory until its
  // registration goes. Without, it relies on the reference that someone
  // else holds for exactly as long (the system's session, which it mirrors).
  explicit NameSpaceTable(bool holdsFactories) : m_holdsFactories(holdsFactories) {}

  HRESULT Register(IClassFactory* factory, const CLSID& clsid, const char16_t* scheme, ULONG patternCount,
                   const char16_t* const* patterns);
  // Removes the newest registration of factory for scheme (compared without
  // regard to case); E_INVALIDARG when there is none.
  HRESULT Unregister(IClassFactory* factory, const char16_t* scheme);
  std::optional<NameSpaceHandler> Find(const std::u16string& scheme) const;

 private:
  struct Registration {
    IClassFactory* factory;
    platform::com::ComPtr<IClassFactory> held;
    CLSID clsid;
    std::u16string scheme;
    std::vector<std::u16string> patterns;
  };
  bool m_holdsFactories;
  std::vector<Registration> m_registrations;
};

}  // namespace platform::urlmon
