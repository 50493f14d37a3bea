#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Sqlite.h"
#include "platform/registry/Registry.h"

namespace platform::registry {

// The key store's tables and the statements on them. Every operation runs
// inside a transaction opened with Read or Write.
class KeyStore {
 public:
  using KeyId = std::int64_t;

  // Opens the database file, creating it and its tables when missing.
  explicit KeyStore(const std::string& path);

  static KeyId RootId(RootKey root);

  // Runs body in a transaction, again from the start when another process
  // holds the store longer than the busy timeout. Write takes the write lock
  // at once, so two writers queue instead of failing when they upgrade.
  void Read(const std::function<void()>& body);
  void Write(const std::function<void()>& body);

  // Follows names from parent; with create the missing levels are made.
  // The names as stored are appended to storedNames when given.
  std::optional<KeyId> Resolve(KeyId parent, const std::vector<std::string>& names, bool create,
                               std::vector<std::string>* storedNames = nullptr);
  bool KeyAlive(KeyId key);
  std::optional<std::string> ReadValue(KeyId key, const std::string& name);
  void WriteValue(KeyId key, const std::string& name, const std::string& data);
  bool DeleteValue(KeyId key, const std::string& name);
  // Removes the key, its values and every key and value below it.
  void DeleteTree(KeyId key);
  std::vector<std::string> ChildNames(KeyId key);
  std::vector<std::string> ValueNames(KeyId key);

 private:
  void Transaction(const char* begin, const std::function<void()>& body);
  void CreateSchema();

  std::string m_path;
  SqliteConnection m_db;
};

}  // namespace platform::registry
