#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ProcessRunner.h"

namespace packtest {

// The built tool and reader, as the build passes them in.
inline std::string PackPath() { return QUILLBOOK_PACK_PATH; }
inline std::string ReaderPath() { return QUILLBOOK_READER_PATH; }

inline ProcessResult Pack(const std::vector<std::string>& args) { return RunProcess(PackPath(), args); }

// The names of everything directly inside a folder, sorted.
std::vector<std::string> FolderListing(const std::filesystem::path& folder);

// Splits text at "\n" (the tool's list output); no empty last line.
std::vector<std::string> SplitLines(const std::string& text);

// The stored form of a name: a to z upper-cased, every other byte kept.
std::string UpperAscii(std::string name);

}  // namespace packtest
