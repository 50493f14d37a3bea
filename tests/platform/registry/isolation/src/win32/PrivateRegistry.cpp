#include "registrytest/PrivateRegistry.h"

#include <atomic>
#include <stdexcept>
#include <string>

#include <windows.h>

namespace registrytest {

struct PrivateRegistry::Impl {
  std::wstring name;
  HKEY key = nullptr;
};

PrivateRegistry::PrivateRegistry() : m_impl(std::make_unique<Impl>()) {
  static std::atomic<unsigned> made{0};
  m_impl->name = L"Software\\QuillbookTest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                 std::to_wstring(made++);
  // The private key is made fresh: one left by an earlier run goes first.
  ::RegDeleteTreeW(HKEY_CURRENT_USER, m_impl->name.c_str());
  LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, m_impl->name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &m_impl->key, nullptr);
  if (status != ERROR_SUCCESS) throw std::runtime_error("cannot make the private test key: " + std::to_string(status));
  status = ::RegOverridePredefKey(HKEY_CURRENT_USER, m_impl->key);
  if (status != ERROR_SUCCESS) {
    ::RegCloseKey(m_impl->key);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, m_impl->name.c_str());
    throw std::runtime_error("cannot put the private test key in place: " + std::to_string(status));
  }
}

PrivateRegistry::~PrivateRegistry() {
  // The user's own key comes back before the private one is deleted from it.
  ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  ::RegCloseKey(m_impl->key);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, m_impl->name.c_str());
}

}  // namespace registrytest
