/*
 * Finds the name on disk for a path below a root, ignoring ASCII letter case. Resolve checks the
 * path with IsUnderRoot, then walks it component by component, trying each name as written and
 * asking TableOf only when that fails. The tables stay in m_tables as long as the tree lives, so a
 * folder is listed at most once.
 */
#include "platform/browser/CaseInsensitivePath.h"

#include <filesystem>
#include <system_error>
#include "platform/system/Paths.h"
#include "platform/system/Text.h"

namespace platform::browser {

namespace {

namespace sys = platform::system;

// Stops at the length of the root part, so "/" keeps its separator.
std::string WithoutClosingSeparator(std::string path) {
  while (path.size() > sys::RootLength(path) && sys::IsPathSeparator(path.back())) path.pop_back();
  return path;
}

std::size_t NextSeparator(const std::string& path, std::size_t from) {
  while (from < path.size() && !sys::IsPathSeparator(path[from])) ++from;
  return from;
}

}  // namespace

bool IsUnderRoot(const std::string& root, const std::string& path) {
  const std::string base = WithoutClosingSeparator(root);
  if (!sys::IsAbsolutePath(base) || path.size() < base.size()) return false;
  // Separators match one another where the system has two of them.
  for (std::size_t i = 0; i < base.size(); ++i) {
    const bool separators = sys::IsPathSeparator(base[i]) && sys::IsPathSeparator(path[i]);
    if (base[i] != path[i] && !separators) return false;
  }
  // The match must end at a component boundary. For base "/a/b", index 4 holds a separator in
  // "/a/b/c" but a "c" in "/a/bc"; a base like "/" brings its own.
  return path.size() == base.size() || sys::IsPathSeparator(base.back()) || sys::IsPathSeparator(path[base.size()]);
}

CaseInsensitiveTree::CaseInsensitiveTree(std::string root) : m_root(WithoutClosingSeparator(std::move(root))) {}

const CaseInsensitiveTree::NameTable& CaseInsensitiveTree::TableOf(const std::string& folder) {
  auto found = m_tables.find(folder);
  if (found != m_tables.end()) return found->second;
  // The entry is made before reading, so a folder that cannot be listed keeps an empty table and
  // is not tried again. References into a std::map stay valid as others are added.
  NameTable& table = m_tables[folder];
  std::error_code error;
  for (std::filesystem::directory_iterator it(sys::PathFromUtf8(folder), error), end; !error && it != end;
       it.increment(error)) {
    std::string name = sys::Utf8FromPath(it->path().filename());
    // A new key starts with an empty string, which the test below takes as not chosen yet. Of
    // "Readme" and "README" the latter wins, as "E" sorts before "e".
    std::string& chosen = table[platform::system::LowerCaseAscii(name)];
    // Among names that differ only in case the choice must not depend on
    // the order the file system lists them in.
    if (chosen.empty() || name < chosen) chosen = std::move(name);
  }
  return table;
}

std::optional<std::string> CaseInsensitiveTree::Resolve(const std::string& path) {
  // A zero byte would end the name early for the system ("..\0x" is "..").
  if (path.find('\0') != std::string::npos || !IsUnderRoot(m_root, path)) return std::nullopt;
  std::string resolved = m_root;
  // IsUnderRoot has matched this many characters; a separator that follows yields an empty
  // component, which is skipped.
  size_t start = m_root.size();
  while (start < path.size()) {
    const size_t end = NextSeparator(path, start);
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    // The prefix test alone would let "/a/b/../c" leave the root "/a/b".
    if (component == "..") return std::nullopt;
    const std::string folder = resolved;
    if (!sys::IsPathSeparator(resolved.back())) resolved += sys::PathSeparator();
    std::error_code error;
    // symlink_status does not follow a link, so a link counts as existing even when its target is
    // gone.
    if (std::filesystem::exists(std::filesystem::symlink_status(sys::PathFromUtf8(resolved + component), error))) {
      resolved += component;
      continue;
    }
    const NameTable& table = TableOf(folder);
    const auto match = table.find(platform::system::LowerCaseAscii(component));
    if (match == table.end()) return std::nullopt;
    resolved += match->second;
  }
  return resolved;
}

std::optional<std::string> ResolveCaseInsensitive(const std::string& root, const std::string& path) {
  return CaseInsensitiveTree(root).Resolve(path);
}

}  // namespace platform::browser
