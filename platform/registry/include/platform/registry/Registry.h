#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system/Exception.h"

// The per-user and class-registration key store: keys as "\"-separated
// paths under two roots, each key holding named string values ("" names the
// default value). Key and value names compare without regard to letter case
// and keep the case they were first written in. Empty parts of a key path
// ("a\\b", a trailing "\") are skipped. Names and values are 8-bit text in
// the system code page.
//
// On Linux the store is a SQLite database of our own; there only ASCII
// letters fold, other bytes compare exactly. On Windows it is the system's
// registry: the current user's keys under HKEY_CURRENT_USER, and the class
// registration under HKEY_CURRENT_USER\Software\Classes (the per-user part
// of HKEY_CLASSES_ROOT, which needs no administrator); there names compare
// as the registry compares them.
namespace platform::registry {

enum class RootKey { CurrentUser, ClassesRoot };

// A key-store failure (the store cannot be opened or written).
class ERegistryException : public platform::system::Exception {
 public:
  using platform::system::Exception::Exception;
  const char* ClassName() const noexcept override { return "ERegistryException"; }
};

#if !defined(_WIN32)
// Path of the store: $QUILLBOOK_REGISTRY, else
// ${XDG_CONFIG_HOME:-~/.config}/quillbook/registry.sqlite3. Windows has no
// store file.
std::string RegistryFilePath();
#endif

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
  // Opens the store now (it is otherwise opened on first use), raising
  // ERegistryException when it cannot be used.
  void OpenStore();
  void CloseKey();
  // Path of the open key, without a leading "\"; empty for the root.
  std::string CurrentPath() const;

  bool KeyExists(const std::string& key);
  bool ValueExists(const std::string& name);
  // The value's text; empty when it does not exist or cannot be read.
  std::string ReadString(const std::string& name);
  // Raises ERegistryException when the value cannot be written (also when
  // the open key has been deleted meanwhile).
  void WriteString(const std::string& name, const std::string& value);
  bool DeleteValue(const std::string& name);
  // Deletes the key (relative or absolute, as OpenKey) and everything below it.
  bool DeleteKey(const std::string& key);

  // Names of the open key's sub-keys and values, sorted without regard to
  // case; empty when the store cannot be read.
  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::registry
