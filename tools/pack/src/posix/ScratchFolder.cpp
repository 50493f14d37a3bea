/*
 * Makes a uniquely named folder on construction and deletes it with everything in it on
 * destruction.
 */
#include "../ScratchFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "pack/PackError.h"

namespace pack {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(const std::string& besidePath) {
  std::error_code error;
  // The last component only supplies a name: an empty path gives .import.unpacked-XXXXXX in the
  // temporary folder.
  const fs::path beside = besidePath.empty() ? fs::temp_directory_path(error) / "import" : fs::absolute(besidePath, error);
  if (error) throw PackError("cannot find a folder to unpack into: " + error.message());
  // mkdtemp makes the folder with mode 0700 under a name nobody else has.
  std::string leaf(1, '.');
  // /a/b.epub gives /a/.b.epub.unpacked-XXXXXX.
  leaf.append(beside.filename().string()).append(".unpacked-XXXXXX");
  const std::string pattern = (beside.parent_path() / leaf).string();
  // mkdtemp overwrites the six X characters in place, so it needs a writable, terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()))
    throw PackError("cannot make a folder beside " + besidePath + " to unpack into: " + std::strerror(errno));
  m_path = name.data();
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  // A failed removal is ignored, since a destructor must not throw.
  fs::remove_all(m_path, error);
}

}  // namespace pack
