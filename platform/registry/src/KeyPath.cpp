/*
 * Takes key paths apart into lists of names and joins them again, so that absolute and relative
 * paths both end as the full list from the root.
 */
#include "KeyPath.h"
#include "platform/system/Text.h"

namespace platform::registry {

bool IsAbsoluteKeyPath(const std::string& path) { return !path.empty() && path.front() == '\\'; }

std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> names;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    // Empty parts have end equal to start: "\a\\b" leaves just a and b.
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string JoinKeyPath(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) {
    if (!path.empty()) path += '\\';
    path += name;
  }
  return path;
}

std::vector<std::string> KeyPathTarget(const std::vector<std::string>& openNames, const std::string& path) {
  // With A open, "B\C" leads to A, B, C, "\B" to B alone, and an empty path to A itself.
  std::vector<std::string> names = IsAbsoluteKeyPath(path) ? std::vector<std::string>() : openNames;
  for (std::string& name : SplitKeyPath(path)) names.push_back(std::move(name));
  return names;
}

std::string DescribeKey(RootKey root, const std::vector<std::string>& names) {
  const std::string rootName = root == RootKey::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT";
  return names.empty() ? rootName : rootName + "\\" + JoinKeyPath(names);
}

std::string FoldName(const std::string& name) {
  return platform::system::LowerCaseAscii(name);
}

}  // namespace platform::registry
