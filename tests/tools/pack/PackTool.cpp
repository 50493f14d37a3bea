/*
 * Helpers for the tests of the pack tool. They turn build-tree paths into ones the running system
 * can open, and bring folder contents and tool output into a fixed form that compares exactly.
 */
#include "PackTool.h"

#include <algorithm>

namespace packtest {

std::string BuildTreePath(const std::string& path) {
#ifdef _WIN32
  if (!path.empty() && path.front() == '/') {
    std::string windows = std::string("Z:").append(path);
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
  }
#endif
  return path;
}

std::vector<std::string> FolderListing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\n\nb\n" gives "a", "" and "b": start then equals the size and the loop ends.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string UpperAscii(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace packtest
