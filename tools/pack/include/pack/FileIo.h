#pragma once

#include <string>

namespace pack {

// The whole content of a regular file. Raises PackError naming the file and
// the system's reason when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Writes bytes to a new file in path's folder and renames it to path, so
// that path holds either its old content or the complete new one; the new
// file gets exactly the given mode. On failure the temporary file is
// removed and PackError is raised.
void ReplaceFile(const std::string& path, const std::string& bytes, unsigned mode);

}  // namespace pack
