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
  const fs::path beside = fs::absolute(fs::path(besidePath));
  // mkdtemp makes the folder with mode 0700 under a name nobody else has.
  std::string leaf(1, '.');
  leaf.append(beside.filename().string()).append(".unpacked-XXXXXX");
  const std::string pattern = (beside.parent_path() / leaf).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()))
    throw PackError("cannot make a folder beside " + besidePath + " to unpack into: " + std::strerror(errno));
  m_path = name.data();
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  fs::remove_all(m_path, error);
}

}  // namespace pack
