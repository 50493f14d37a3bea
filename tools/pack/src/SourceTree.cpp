/*
 * Lists the regular files at any depth below a folder, each with its name relative to that folder,
 * in forward slashes, and its path. Symbolic links are reported through skipped and not followed.
 * The order is whatever the file system gives, and a failure raises PackError instead of returning
 * part of the list.
 */
#include "pack/SourceTree.h"

#include <filesystem>
#include <system_error>

#include "pack/PackError.h"
#include "platform/system/Paths.h"

namespace pack {

namespace fs = std::filesystem;

std::vector<SourceFile> CollectSourceFiles(const std::string& folder,
                                           const std::function<void(const std::string&)>& skipped) {
  std::error_code error;
  const fs::path root = platform::system::PathFromUtf8(folder);
  if (!fs::is_directory(root, error)) {
    throw PackError("cannot read " + folder + ": not a folder");
  }
  std::vector<SourceFile> files;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
  if (error) throw PackError("cannot read " + folder + ": " + error.message());
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const fs::directory_entry& entry = *it;
    const std::string name = platform::system::WithForwardSlashes(platform::system::Utf8FromPath(entry.path().lexically_relative(root)));
    // Links are ruled out first because is_regular_file looks at a link's target. After an error
    // it is not called at all, as it would overwrite the error.
    const bool link = entry.is_symlink(error);
    const bool regular = !error && !link && entry.is_regular_file(error);
    // A file that cannot be looked at is not left out silently.
    if (error) throw PackError("cannot read " + platform::system::Utf8FromPath(entry.path()) + ": " + error.message());
    if (link) {
      skipped(name);
      continue;
    }
    if (regular) files.push_back({name, platform::system::Utf8FromPath(entry.path())});
  }
  // A failed increment also moves the iterator to the end, so the loop can finish with the error
  // still set.
  if (error) throw PackError("cannot read " + folder + ": " + error.message());
  return files;
}

}  // namespace pack
