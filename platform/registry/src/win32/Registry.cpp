/*
 * Implements TRegistry on the Windows registry, entirely below HKEY_CURRENT_USER. Names come in as
 * ANSI text, are joined to a path by FullPath, which puts the class root's own levels in front,
 * and are widened for the system calls. An open key is kept both as a handle, which Current lends
 * to the value and listing methods, and as names, from which further paths and CurrentPath are
 * worked out. Lookups, listings and deletions answer false or empty on failure, while OpenStore
 * and WriteString throw.
 */
#include "platform/registry/Registry.h"

#include <algorithm>
#include <utility>

#include "KeyPath.h"
#include "platform/system/CodePage.h"

#include <windows.h>

namespace platform::registry {
namespace {

using platform::system::AnsiToWide;
using platform::system::WideToAnsi;

std::wstring Wide(const std::string& text) {
  const platform::system::WideString wide = AnsiToWide(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string Ansi(const std::wstring& text) { return WideToAnsi(platform::system::WideString(text.begin(), text.end())); }

std::string ErrorText(LSTATUS status) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a pointer to its own buffer in text,
  // hence the cast, and LocalFree must release it after the copy. Inserts are ignored because no
  // arguments are passed for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 && text ? std::wstring(text, length) : std::wstring();
  if (text) ::LocalFree(text);
  // System messages end with a line break, which would split the longer message this text is put
  // into.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  // A code without a system text still gives something to report: status 1234 would become "error
  // 1234".
  if (message.empty()) return "error " + std::to_string(status);
  return Ansi(message);
}

// One key handle, closed when it goes unless it is a predefined root.
class KeyHandle {
 public:
  KeyHandle() = default;
  // Pass false for a predefined root or for a handle that another KeyHandle will close.
  explicit KeyHandle(HKEY key, bool owned = true) : m_key(key), m_owned(owned) {}
  // The source is left null and not owning, so its destructor cannot close the key a second time.
  KeyHandle(KeyHandle&& other) noexcept
      : m_key(std::exchange(other.m_key, nullptr)), m_owned(std::exchange(other.m_owned, false)) {}
  KeyHandle& operator=(KeyHandle&& other) noexcept {
    // Without this test, assigning a handle to itself would close the key and lose it.
    if (this != &other) {
      Close();
      m_key = std::exchange(other.m_key, nullptr);
      m_owned = std::exchange(other.m_owned, false);
    }
    return *this;
  }
  ~KeyHandle() { Close(); }

  HKEY Get() const { return m_key; }
  explicit operator bool() const { return m_key != nullptr; }

 private:
  void Close() {
    if (m_key && m_owned) ::RegCloseKey(m_key);
    m_key = nullptr;
  }

  HKEY m_key = nullptr;
  bool m_owned = false;
};

constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;

// Opens path under the current user's root; read-only when writing is not allowed.
KeyHandle OpenPath(const std::wstring& path, bool create, LSTATUS* status = nullptr) {
  HKEY key = nullptr;
  LSTATUS result;
  // An empty path means HKEY_CURRENT_USER itself, which is there already, so it is opened even
  // when create is set. RegCreateKeyExW makes every missing level of the path and opens a key that
  // exists.
  if (create && !path.empty()) {
    result = ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite,
                               nullptr, &key, nullptr);
  } else {
    result = ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, kReadWrite, &key);
    // A key the user may only read is still opened for lookups; writing through that handle then
    // fails with the system's error.
    if (result == ERROR_ACCESS_DENIED) result = ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
  }
  if (status) *status = result;
  return result == ERROR_SUCCESS ? KeyHandle(key) : KeyHandle();
}

// The name of parent's sub-key that the registry takes name for, in the
// letter case it was made with; name itself when none is found.
std::wstring StoredName(HKEY parent, const std::wstring& name) {
  // A key name has at most 255 characters, which leaves room for the closing zero.
  wchar_t buffer[256];
  for (DWORD index = 0;; ++index) {
    // On entry this is the buffer's size, on return the name's length without the zero, so it is
    // set again in each round.
    DWORD length = static_cast<DWORD>(std::size(buffer));
    const LSTATUS result = ::RegEnumKeyExW(parent, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_NO_MORE_ITEMS || (result != ERROR_SUCCESS && result != ERROR_MORE_DATA)) break;
    // An ordinal comparison ignores case without regard to the user's language, in keeping with
    // how the registry matches key names.
    if (result == ERROR_SUCCESS && ::CompareStringOrdinal(buffer, static_cast<int>(length), name.c_str(),
                                                          static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)
      return std::wstring(buffer, length);
  }
  return name;
}

void SortIgnoringCase(std::vector<std::string>& names) {
  // The registry promises no order of enumeration. Names that fold to the same text keep the order
  // they came in.
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return FoldName(a) < FoldName(b); });
}

}  // namespace

struct TRegistry::Impl {
  RootKey root = RootKey::CurrentUser;
  // The open key's names as they were asked for; empty for the root.
  std::vector<std::string> openNames;
  // Null while the root is open: it is opened for each use, since the
  // class root may not exist until something is written under it.
  KeyHandle openKey;

  // The names of the root below HKEY_CURRENT_USER.
  std::vector<std::string> RootNames() const {
    // The class root stands for the current user's own classes, so reads and writes stay below
    // HKEY_CURRENT_USER.
    if (root == RootKey::ClassesRoot) return {"Software", "Classes"};
    return {};
  }

  std::wstring FullPath(const std::vector<std::string>& names) const {
    // For the class root, {"a", "b"} becomes the levels Software, Classes, a, b; for the current
    // user it stays a, b.
    std::vector<std::string> all = RootNames();
    all.insert(all.end(), names.begin(), names.end());
    return Wide(JoinKeyPath(all));
  }

  std::vector<std::string> Target(const std::string& key) const { return KeyPathTarget(openNames, key); }

  // The open key, or a handle on the root; empty when the root is missing.
  KeyHandle Current(LSTATUS* status = nullptr) const {
    if (openKey) {
      if (status) *status = ERROR_SUCCESS;
      // The returned handle only borrows the key, so its destruction leaves openKey usable.
      return KeyHandle(openKey.Get(), false);
    }
    if (root == RootKey::CurrentUser) {
      if (status) *status = ERROR_SUCCESS;
      return KeyHandle(HKEY_CURRENT_USER, false);
    }
    // Opened without creating. If the class root is missing, the handle is empty and status holds
    // the reason, which WriteString reports.
    return OpenPath(FullPath({}), false, status);
  }

  std::string Describe(const std::vector<std::string>& names) const { return DescribeKey(root, names); }
};

TRegistry::TRegistry() : m_impl(std::make_unique<Impl>()) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(RootKey root) {
  // The handle and names belong to the old root and would otherwise still be used after the
  // change.
  CloseKey();
  m_impl->root = root;
}

RootKey TRegistry::GetRootKey() const { return m_impl->root; }

void TRegistry::OpenStore() {
  HKEY key = nullptr;
  // An empty sub-key name opens the root itself, so this tests whether the user's registry can be
  // reached and changes nothing.
  const LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, L"", 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) throw ERegistryException("Cannot open HKEY_CURRENT_USER: " + ErrorText(status));
  ::RegCloseKey(key);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  std::vector<std::string> names = m_impl->Target(key);
  KeyHandle opened = OpenPath(m_impl->FullPath(names), canCreate);
  if (!opened) return false;
  // Handle and names are replaced together and only after the open succeeded, so a failed call
  // leaves the earlier key open.
  m_impl->openKey = std::move(opened);
  m_impl->openNames = std::move(names);
  return true;
}

void TRegistry::CloseKey() {
  // Assigning an empty handle closes the one held before.
  m_impl->openKey = KeyHandle();
  m_impl->openNames.clear();
}

std::string TRegistry::CurrentPath() const {
  // The registry does not tell the case a key was made with when it is
  // opened, so the names are looked up level by level.
  std::vector<std::string> stored;
  KeyHandle parent = OpenPath(m_impl->FullPath({}), false);
  for (const std::string& name : m_impl->openNames) {
    // Once a level cannot be opened, the remaining names are returned as they were asked for.
    if (!parent) {
      stored.push_back(name);
      continue;
    }
    const std::wstring storedName = StoredName(parent.Get(), Wide(name));
    stored.push_back(Ansi(storedName));
    HKEY child = nullptr;
    // The child is opened while parent still holds its key; the assignment then closes that key.
    // With "software" and "demo" open, the first round finds "Software" and opens it, and the
    // second looks for "demo" among its sub-keys.
    parent = ::RegOpenKeyExW(parent.Get(), storedName.c_str(), 0, KEY_READ, &child) == ERROR_SUCCESS ? KeyHandle(child)
                                                                                                      : KeyHandle();
  }
  return JoinKeyPath(stored);
}

bool TRegistry::KeyExists(const std::string& key) {
  HKEY found = nullptr;
  // Asks for read access only. Any failure counts as absent, including a key the user is not
  // allowed to read.
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, m_impl->FullPath(m_impl->Target(key)).c_str(), 0, KEY_READ, &found) !=
      ERROR_SUCCESS)
    return false;
  ::RegCloseKey(found);
  return true;
}

bool TRegistry::ValueExists(const std::string& name) {
  const KeyHandle key = m_impl->Current();
  // No type or data is asked for, so a value of any type counts, even one that ReadString answers
  // with "".
  return key && ::RegQueryValueExW(key.Get(), Wide(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::string TRegistry::ReadString(const std::string& name) {
  const KeyHandle key = m_impl->Current();
  if (!key) return "";
  const std::wstring wideName = Wide(name);
  // The value may grow between the two calls; the second one then asks again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return "";
    // Only text types are read. REG_EXPAND_SZ text is returned with its %variables% left as they
    // are.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return "";
    // The size is in bytes and may or may not cover a closing zero. For "abcd" with its zero it is
    // 10, which gives 10 / 2 + 1 = 6 characters, one to spare.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD read = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status =
        ::RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return "";
    // read now holds the bytes really delivered: 10 give 5 characters, and dropping the zero
    // leaves the 4 of "abcd". Text stored without a closing zero loses nothing.
    text.resize(read / sizeof(wchar_t));
    // The stored text ends with one zero character, which is not part of it.
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    return Ansi(text);
  }
  // Reached when the value outgrew the buffer in all four attempts.
  return "";
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  LSTATUS status = ERROR_SUCCESS;
  // When there is no key, status carries the reason, so a failed open and a failed write end in
  // the same exception below.
  const KeyHandle key = m_impl->Current(&status);
  if (key) {
    const std::wstring text = Wide(value);
    // The size counts bytes and includes the closing zero that c_str supplies: "abc" is written as
    // (3 + 1) * 2 = 8 bytes.
    status = ::RegSetValueExW(key.Get(), Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  if (status != ERROR_SUCCESS)
    throw ERegistryException("Cannot write the value '" + name + "' of " + m_impl->Describe(m_impl->openNames) +
                             ": " + ErrorText(status));
}

bool TRegistry::DeleteValue(const std::string& name) {
  const KeyHandle key = m_impl->Current();
  // A value that does not exist gives false, like any other failure.
  return key && ::RegDeleteValueW(key.Get(), Wide(name).c_str()) == ERROR_SUCCESS;
}

bool TRegistry::DeleteKey(const std::string& key) {
  std::vector<std::string> names = m_impl->Target(key);
  // A root key is part of the registry, not a key that can go.
  if (names.empty()) return false;
  // RegDeleteTreeW removes a named sub-key with everything below it, so the last name is split off
  // and its parent opened. For {"a", "b", "c"} that opens a\b and deletes c; a single name is
  // deleted directly below the root.
  const std::wstring leaf = Wide(names.back());
  names.pop_back();
  const KeyHandle parent = OpenPath(m_impl->FullPath(names), false);
  return parent && ::RegDeleteTreeW(parent.Get(), leaf.c_str()) == ERROR_SUCCESS;
}

std::vector<std::string> TRegistry::GetKeyNames() {
  std::vector<std::string> names;
  const KeyHandle key = m_impl->Current();
  if (!key) return names;
  DWORD longest = 0;
  if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
    return names;
  // The reported length leaves out the closing zero, hence the extra character.
  std::wstring buffer(longest + 1, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(buffer.size());
    // Any error ends the listing, normally ERROR_NO_MORE_ITEMS after the last key. The names
    // gathered so far are still returned.
    if (::RegEnumKeyExW(key.Get(), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.push_back(Ansi(buffer.substr(0, length)));
  }
  SortIgnoringCase(names);
  return names;
}

std::vector<std::string> TRegistry::GetValueNames() {
  std::vector<std::string> names;
  const KeyHandle key = m_impl->Current();
  if (!key) return names;
  DWORD longest = 0;
  if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
    return names;
  // The default value has an empty name. If it is the only one, longest is 0 and the single
  // character holds its closing zero.
  std::wstring buffer(longest + 1, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(buffer.size());
    if (::RegEnumValueW(key.Get(), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    // length is now the name's own length, so the rest of the buffer, left from longer names, is
    // cut off. The default value is listed as "".
    names.push_back(Ansi(buffer.substr(0, length)));
  }
  SortIgnoringCase(names);
  return names;
}

}  // namespace platform::registry
