#include "PrivateFolder.h"

#include <cerrno>
#include <sys/stat.h>

namespace SimExe {

FolderCreation CreatePrivateFolder(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return FolderCreation::Failed;
  if (::mkdir(path.c_str(), 0700) != 0) return errno == EEXIST ? FolderCreation::Taken : FolderCreation::Failed;
  // The umask can only take bits away; an unusual one may have taken the
  // owner's own, so the mode is set once more now that the folder is ours.
  if (::chmod(path.c_str(), 0700) != 0) return FolderCreation::Failed;
  return FolderCreation::Created;
}

}  // namespace SimExe
