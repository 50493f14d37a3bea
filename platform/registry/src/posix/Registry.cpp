/*
 * Implements TRegistry on the SQLite key store. The store is opened on first need, and each
 * operation on keys or values then resolves names from the root inside a transaction of its own. A
 * transaction body can run more than once, so the bodies assign their results afresh and hand them
 * out through captured variables. Lookups, listings and deletions turn an ERegistryException into
 * false or an empty result, while OpenStore and WriteString let it reach the caller.
 */
#include "platform/registry/Registry.h"

#include <optional>

#include "KeyPath.h"
#include "KeyStore.h"
#include "StoreFile.h"

namespace platform::registry {

struct TRegistry::Impl {
  RootKey root = RootKey::CurrentUser;
  // Names of the open key as stored; empty for the root. The key is found
  // again by these names in every transaction, so a key that another
  // process deleted is noticed instead of written to.
  std::vector<std::string> openNames;
  // Stays empty when opening fails, so the next call of Store tries again.
  std::optional<KeyStore> store;

  KeyStore& Store() {
    if (!store) {
      const std::string path = RegistryFilePath();
      try {
        // Runs before SQLite sees the path, so that a new file gets its private mode here and not
        // the mode SQLite would give it.
        PrepareStoreFile(path);
        store.emplace(path);
      } catch (const std::exception& e) {
        // Failures of any standard exception type become ERegistryException, the only type the
        // methods below catch.
        throw ERegistryException("Cannot open the key store " + path + ": " + e.what());
      }
    }
    return *store;
  }

  std::vector<std::string> Target(const std::string& key) const { return KeyPathTarget(openNames, key); }

  // Must run inside a transaction.
  std::optional<KeyStore::KeyId> OpenId() { return store->Resolve(KeyStore::RootId(root), openNames, false); }

  std::string Describe(const std::vector<std::string>& names) const { return DescribeKey(root, names); }
};

TRegistry::TRegistry() : m_impl(std::make_unique<Impl>()) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(RootKey root) {
  // The open names belong to the old root and must not be looked up under the new one.
  CloseKey();
  m_impl->root = root;
}

RootKey TRegistry::GetRootKey() const { return m_impl->root; }

void TRegistry::OpenStore() { m_impl->Store(); }

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  try {
    const std::vector<std::string> names = m_impl->Target(key);
    KeyStore& store = m_impl->Store();
    std::vector<std::string> stored;
    bool found = false;
    auto body = [&] {
      // Resolve appends, so names gathered by an attempt that was rolled back have to go, or a
      // second run would list them twice.
      stored.clear();
      found = store.Resolve(KeyStore::RootId(m_impl->root), names, canCreate, &stored).has_value();
    };
    // Creating levels needs the write lock; a plain lookup does not take it.
    if (canCreate)
      store.Write(body);
    else
      store.Read(body);
    // Reached only after the transaction has ended without an exception. A key that was not found
    // leaves the previously open key in place.
    if (found) m_impl->openNames = std::move(stored);
    return found;
  } catch (const ERegistryException&) {
    return false;
  }
}

void TRegistry::CloseKey() { m_impl->openNames.clear(); }

std::string TRegistry::CurrentPath() const { return JoinKeyPath(m_impl->openNames); }

bool TRegistry::KeyExists(const std::string& key) {
  try {
    const std::vector<std::string> names = m_impl->Target(key);
    // A mere lookup can still create the store file, because opening the store makes it when
    // missing.
    KeyStore& store = m_impl->Store();
    bool found = false;
    store.Read([&] { found = store.Resolve(KeyStore::RootId(m_impl->root), names, false).has_value(); });
    return found;
  } catch (const ERegistryException&) {
    return false;
  }
}

bool TRegistry::ValueExists(const std::string& name) {
  try {
    // OpenId uses the store without opening it, so Store has to be called first, here and in the
    // methods below.
    KeyStore& store = m_impl->Store();
    bool found = false;
    store.Read([&] {
      const auto key = m_impl->OpenId();
      found = key && store.ReadValue(*key, name).has_value();
    });
    return found;
  } catch (const ERegistryException&) {
    return false;
  }
}

std::string TRegistry::ReadString(const std::string& name) {
  try {
    KeyStore& store = m_impl->Store();
    std::string data;
    store.Read([&] {
      // A missing key, a missing value and an empty value all read as ""; ValueExists tells them
      // apart.
      if (const auto key = m_impl->OpenId()) data = store.ReadValue(*key, name).value_or("");
    });
    return data;
  } catch (const ERegistryException&) {
    return "";
  }
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  KeyStore& store = m_impl->Store();
  bool written = false;
  try {
    store.Write([&] {
      const auto key = m_impl->OpenId();
      // Only noted here and raised after the transaction, so that a vanished key gets its own
      // message and is not wrapped by the handler below.
      written = key.has_value();
      if (written) store.WriteValue(*key, name, value);
    });
  } catch (const ERegistryException& e) {
    throw ERegistryException("Cannot write the value '" + name + "' of " +
                             m_impl->Describe(m_impl->openNames) + ": " + e.what());
  }
  if (!written)
    throw ERegistryException("Cannot write the value '" + name + "': the key " +
                             m_impl->Describe(m_impl->openNames) + " no longer exists");
}

bool TRegistry::DeleteValue(const std::string& name) {
  try {
    KeyStore& store = m_impl->Store();
    bool deleted = false;
    store.Write([&] {
      const auto key = m_impl->OpenId();
      deleted = key && store.DeleteValue(*key, name);
    });
    return deleted;
  } catch (const ERegistryException&) {
    return false;
  }
}

bool TRegistry::DeleteKey(const std::string& key) {
  try {
    const std::vector<std::string> names = m_impl->Target(key);
    // A root key is part of the store, not a key that can go.
    if (names.empty()) return false;
    KeyStore& store = m_impl->Store();
    bool deleted = false;
    // The lookup and the removal share one write transaction, so no other process can change the
    // key between them. The open names are left alone: if the open key goes, CurrentPath still
    // names it, but OpenId finds nothing and WriteString throws.
    store.Write([&] {
      const auto id = store.Resolve(KeyStore::RootId(m_impl->root), names, false);
      deleted = id.has_value();
      if (deleted) store.DeleteTree(*id);
    });
    return deleted;
  } catch (const ERegistryException&) {
    return false;
  }
}

std::vector<std::string> TRegistry::GetKeyNames() {
  try {
    KeyStore& store = m_impl->Store();
    std::vector<std::string> names;
    store.Read([&] {
      // An empty list can mean no sub-keys, a deleted key or a store that failed.
      if (const auto key = m_impl->OpenId()) names = store.ChildNames(*key);
    });
    return names;
  } catch (const ERegistryException&) {
    return {};
  }
}

std::vector<std::string> TRegistry::GetValueNames() {
  try {
    KeyStore& store = m_impl->Store();
    std::vector<std::string> names;
    store.Read([&] {
      if (const auto key = m_impl->OpenId()) names = store.ValueNames(*key);
    });
    return names;
  } catch (const ERegistryException&) {
    return {};
  }
}

}  // namespace platform::registry
