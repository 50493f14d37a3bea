#pragma once

#include <functional>
#include <string>

#include "pack/CommandLine.h"

namespace pack {

// Makes the book that options describe and writes it to options.output
// (mode 0755), replacing that file only once the whole book is ready.
// toolPath (the tool's resolved file path) locates the default reader;
// warn receives notes that do not stop the build, such as skipped links.
// Raises PackError for an unreadable file, a missing reader, a name the
// archive cannot hold, two names that differ only in letter case, a source
// file named like one of the reader's own entries, or a picture option that
// is not a Windows bitmap file. Nothing is written then.
void BuildBook(const BuildOptions& options, const std::string& toolPath,
               const std::function<void(const std::string&)>& warn);

}  // namespace pack
