/*
 * Finds the program's folder by taking the parent of its file path.
 */
#include "platform/system/Paths.h"
#include "platform/system/ProgramFile.h"

namespace platform::system {

std::string ProgramFolderPath() { return Utf8FromPath(PathFromUtf8(ProgramFilePath()).parent_path()); }

}  // namespace platform::system
