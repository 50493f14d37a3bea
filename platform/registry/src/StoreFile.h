#pragma once

#include <string>

namespace platform::registry {

// Makes the folders above the store file (each new one private to the user,
// mode 0700) and the file itself (mode 0600) when they are missing.
void PrepareStoreFile(const std::string& path);

}  // namespace platform::registry
