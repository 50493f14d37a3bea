/*
 * Turns an entry's name into a path with "/" separators and checks that path level by level. The
 * check works on the converted text, so it judges the same levels that EntryRelativePath gives its
 * callers.
 */
#include "EntryPath.h"

#include <algorithm>
#include <string_view>

#include "platform/system/CodePage.h"
#include "platform/system/Paths.h"

namespace SimExe {

std::string EntryRelativePath(const std::string& name) {
  std::string path = platform::system::AnsiToPath(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool EntryStaysInside(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  const std::string path = EntryRelativePath(name);
  if (path.front() == '/') return false;
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 2 && isLetter(path[0]) && path[1] == ':') return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    // For "A//B" the lengths are 1, 0 and 1; the empty middle level passes.
    const std::size_t length = (end == std::string::npos ? path.size() : end) - start;
    const std::string_view level = std::string_view(path).substr(start, length);
    if (!level.empty() && level != "." && !platform::system::IsPlainName(level)) return false;
    // Tested only after the last level has been checked too.
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace SimExe
