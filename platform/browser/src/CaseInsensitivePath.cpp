#include "platform/browser/CaseInsensitivePath.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>
#include "platform/system/Text.h"

namespace platform::browser {

namespace {

std::string WithoutClosingSeparator(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return platform::system::LowerAscii(x) == platform::system::LowerAscii(y); });
}

// The entry of folder named like name; sorted so that the choice among
// several names that differ only in case does not depend on the file system.
std::optional<std::string> FindEntry(const std::filesystem::path& folder, const std::string& name) {
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(folder / name, error))) return name;
  std::vector<std::string> matches;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string entry = it->path().filename().string();
    if (EqualIgnoringCase(entry, name)) matches.push_back(std::move(entry));
  }
  if (matches.empty()) return std::nullopt;
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

bool IsUnderRoot(const std::string& root, const std::string& path) {
  const std::string base = WithoutClosingSeparator(root);
  if (base.empty() || base[0] != '/' || path.rfind(base, 0) != 0) return false;
  return path.size() == base.size() || base == "/" || path[base.size()] == '/';
}

std::optional<std::string> ResolveCaseInsensitive(const std::string& root, const std::string& path) {
  if (!IsUnderRoot(root, path)) return std::nullopt;
  const std::string base = WithoutClosingSeparator(root);
  std::filesystem::path resolved = base;
  size_t start = base == "/" ? 1 : base.size();
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") return std::nullopt;
    auto found = FindEntry(resolved, component);
    if (!found) return std::nullopt;
    resolved /= *found;
  }
  return resolved.string();
}

}  // namespace platform::browser
