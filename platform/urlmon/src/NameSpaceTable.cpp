/*
 * Stores namespace registrations in order of arrival and searches them from the back, so the
 * newest match is the one found or removed. Each entry keeps a plain factory pointer for matching
 * and, only if the table was made to hold factories, a counted reference beside it.
 */
#include "NameSpaceTable.h"

namespace platform::urlmon {
namespace {

using platform::com::ComPtr;
using platform::com::E_INVALIDARG;
using platform::com::E_POINTER;
using platform::com::S_OK;

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameSchemeIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace

HRESULT NameSpaceTable::Register(IClassFactory* factory, const CLSID& clsid, const char16_t* scheme,
                                 ULONG patternCount, const char16_t* const* patterns) {
  if (!factory || !scheme || !*scheme) return E_INVALIDARG;
  if (patternCount > 0 && !patterns) return E_POINTER;
  // The plain pointer is set in both modes; held stays null when someone else keeps the factory
  // alive.
  Registration registration{factory, m_holdsFactories ? ComPtr<IClassFactory>(factory) : nullptr, clsid, scheme, {}};
  for (ULONG i = 0; i < patternCount; ++i)
    if (patterns[i]) registration.patterns.emplace_back(patterns[i]);
  m_registrations.push_back(std::move(registration));
  return S_OK;
}

HRESULT NameSpaceTable::Unregister(IClassFactory* factory, const char16_t* scheme) {
  if (!factory || !scheme) return E_INVALIDARG;
  const std::u16string wanted = scheme;
  for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it) {
    // Compares the plain pointer, because held is null in a table that holds no references.
    if (it->factory == factory && SameSchemeIgnoringCase(it->scheme, wanted)) {
      // The factory may go with its last reference; it leaves the table first.
      ComPtr<IClassFactory> released = std::move(it->held);
      // The step forward makes base() name the matched entry itself: for the last of three,
      // it.base() is the end and this is index 2.
      m_registrations.erase(std::next(it).base());
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

// The result takes its own factory reference even if the table has none, so the factory must still
// be alive at this point.
std::optional<NameSpaceHandler> NameSpaceTable::Find(const std::u16string& scheme) const {
  for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it)
    if (SameSchemeIgnoringCase(it->scheme, scheme)) return NameSpaceHandler{ComPtr<IClassFactory>(it->factory), it->clsid, it->scheme};
  return std::nullopt;
}

}  // namespace platform::urlmon
