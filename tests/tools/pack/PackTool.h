#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ProcessRunner.h"

namespace packtest {

// A path in the build tree as the build passes it in. A Windows build
// made on Linux names them as Linux does; under Wine the Linux root is the
// drive Z:, so such a path becomes "Z:\\..." there.
std::string BuildTreePath(const std::string& path);

// The built tool and reader.
inline std::string PackPath() { return BuildTreePath(QUILLBOOK_PACK_PATH); }
inline std::string ReaderPath() { return BuildTreePath(QUILLBOOK_READER_PATH); }

inline ProcessResult Pack(const std::vector<std::string>& args) { return RunProcess(PackPath(), args); }

// The names of everything directly inside a folder, sorted.
std::vector<std::string> FolderListing(const std::filesystem::path& folder);

// Splits text at "\n" (the tool's list output); no empty last line.
std::vector<std::string> SplitLines(const std::string& text);

// The stored form of a name: a to z upper-cased, every other byte kept.
std::string UpperAscii(std::string name);

}  // namespace packtest
