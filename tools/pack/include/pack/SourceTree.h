#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pack {

// One page file found under a source folder.
struct SourceFile {
  // Path relative to the source folder, parts joined with "/".
  std::string name;
  // Path to open it by.
  std::string path;
};

// Every regular file under the folder, in no particular order. Symbolic
// links (to files or to folders) are not followed: each one is passed to
// skipped and left out, so a book never takes in files from outside the
// folder. Raises PackError when the folder cannot be walked.
std::vector<SourceFile> CollectSourceFiles(const std::string& folder,
                                           const std::function<void(const std::string&)>& skipped);

}  // namespace pack
