#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform::browser {

// True when path is root itself or lies inside it, compared exactly and
// component by component ("/a/bc" is not inside "/a/b"). Both are absolute;
// a closing separator on root is ignored.
bool IsUnderRoot(const std::string& root, const std::string& path);

// Finds names below one root without regard to ASCII letter case. Each
// component after the root is taken as written when it exists, else the
// first entry of its folder, in byte order, that matches it. Every folder
// is read once, the first time a name in it is looked for: the root is
// meant for files that one writer put there before the first look-up (the
// reader's own folder-mode pages), so its names do not change afterwards.
class CaseInsensitiveTree {
 public:
  explicit CaseInsensitiveTree(std::string root = {});
  const std::string& Root() const { return m_root; }

  // The file on disk that path names. Empty when path is not under the
  // root, climbs with "..", holds a zero byte, or a component has no match.
  std::optional<std::string> Resolve(const std::string& path);

 private:
  using NameTable = std::unordered_map<std::string, std::string>;
  const NameTable& TableOf(const std::string& folder);

  std::string m_root;
  // Folder path -> lower-cased name -> the name on disk.
  std::map<std::string, NameTable> m_tables;
};

// One look-up with a tree of its own: every folder on the way is read.
std::optional<std::string> ResolveCaseInsensitive(const std::string& root, const std::string& path);

}  // namespace platform::browser
