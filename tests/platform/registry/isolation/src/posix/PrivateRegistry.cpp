/*
 * Points QUILLBOOK_REGISTRY at a file in a temporary folder of its own.
 */
#include "registrytest/PrivateRegistry.h"

#include "testsupport/TempDir.h"

namespace registrytest {

struct PrivateRegistry::Impl {
  // Must precede store, whose initializer uses it.
  testsupport::TempDir dir;
  testsupport::ScopedEnv store{"QUILLBOOK_REGISTRY", dir / "registry.sqlite3"};
};

PrivateRegistry::PrivateRegistry() : m_impl(std::make_unique<Impl>()) {}

PrivateRegistry::~PrivateRegistry() = default;

}  // namespace registrytest
