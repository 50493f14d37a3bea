/*
 * Gives a path written in another letter case a name that opens, by walking the written and the
 * on-disk spelling in step from the tree's root and linking each part that differs.
 */
#include "CaseAliases.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace platform::browser::webkit {

namespace {

namespace fs = std::filesystem;

// Looks at the entry itself without following it, so a dangling link counts as present.
bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// The parts of path after root, without empty and "." parts.
std::vector<std::string> PartsBelow(const std::string& root, const std::string& path) {
  std::vector<std::string> parts;
  for (const auto& part : fs::path(path.substr(root.size())))
    if (!part.empty() && part != "." && part != "/") parts.push_back(part.string());
  return parts;
}

}  // namespace

bool AliasWrittenSpelling(CaseInsensitiveTree& tree, const std::string& path) {
  std::error_code error;
  if (fs::exists(path, error)) return true;
  const auto found = tree.Resolve(path);
  if (!found) return false;
  const std::vector<std::string> written = PartsBelow(tree.Root(), path);
  const std::vector<std::string> onDisk = PartsBelow(tree.Root(), *found);
  if (written.size() != onDisk.size()) return false;
  fs::path folder = tree.Root();
  for (size_t i = 0; i < written.size(); ++i) {
    // For "Docs/A.htm" over "docs/a.htm", Docs is linked to docs, then A.htm to a.htm inside docs.
    // A failed link shows in the final check.
    if (written[i] != onDisk[i] && !Exists(folder / written[i]))
      fs::create_symlink(onDisk[i], folder / written[i], error);
    folder /= onDisk[i];
  }
  return fs::exists(path, error);
}

}  // namespace platform::browser::webkit
