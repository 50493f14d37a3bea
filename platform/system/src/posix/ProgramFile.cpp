#include "platform/system/ProgramFile.h"

#include <filesystem>

namespace platform::system {

std::string ProgramFilePath() {
  // /proc/self/exe names the file the kernel started, links already resolved.
  return std::filesystem::read_symlink("/proc/self/exe").string();
}

}  // namespace platform::system
