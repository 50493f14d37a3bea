#pragma once

#include <memory>

namespace registrytest {

// The key store of one test alone, for as long as the object lives, then
// removed with everything written to it. On Linux a store file in a
// temporary folder of its own. On Windows a private key made under
// HKEY_CURRENT_USER\Software stands in for HKEY_CURRENT_USER in this
// process (the class root below it included), so that nothing reaches the
// user's real keys; it is deleted at the end.
class PrivateRegistry {
 public:
  PrivateRegistry();
  ~PrivateRegistry();
  PrivateRegistry(const PrivateRegistry&) = delete;
  PrivateRegistry& operator=(const PrivateRegistry&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace registrytest
