#pragma once

#include <string>

namespace SimExe {

enum class FolderCreation {
  Created,  // made by this call, readable only by the user
  Taken,    // something of that name was already there and is left alone
  Failed,   // it cannot be made for another reason (no parent, no access)
};

// Creates one folder level exclusively with the mode 0700: an existing folder
// is never adopted, so no other user can have planted anything inside it.
FolderCreation CreatePrivateFolder(const std::string& path);

}  // namespace SimExe
