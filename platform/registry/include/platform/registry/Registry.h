#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The per-user and class-registration key store: keys as "\"-separated
// paths under two roots, each key holding named string values ("" names the
// default value). Key and value names compare without regard to letter case
// and keep the case they were first written in.
namespace platform::registry {

enum class RootKey { CurrentUser, ClassesRoot };

// A key-store failure (the store cannot be opened or written).
class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Path of the store: $QUILLBOOK_REGISTRY, else
// ${XDG_CONFIG_HOME:-~/.config}/quillbook/registry.sqlite3.
std::string RegistryFilePath();

// Access to the store through one open key, like the framework's registry
// object: pick a root, open a key, read and write its values.
class TRegistry {
 public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  void SetRootKey(RootKey root);
  RootKey GetRootKey() const;

  // Opens key: absolute with a leading "\", else relative to the open key.
  // With canCreate the missing levels are created. False when the key does
  // not exist (and may not be created) or the store cannot be used.
  bool OpenKey(const std::string& key, bool canCreate);
  void CloseKey();
  // Path of the open key, without a leading "\"; empty for the root.
  std::string CurrentPath() const;

  bool KeyExists(const std::string& key);
  bool ValueExists(const std::string& name);
  // The value's text; empty when it does not exist.
  std::string ReadString(const std::string& name);
  // Raises ERegistryException when the value cannot be written.
  void WriteString(const std::string& name, const std::string& value);
  bool DeleteValue(const std::string& name);
  // Deletes the key (relative or absolute, as OpenKey) and everything below it.
  bool DeleteKey(const std::string& key);

  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::registry
