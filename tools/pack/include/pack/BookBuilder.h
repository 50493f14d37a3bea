#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/ArchiveWriter.h"
#include "pack/AuthorCheck.h"
#include "pack/CommandLine.h"

namespace pack {

// What a finished build wrote and what the checks found in it.
struct BuildReport {
  std::size_t entries = 0;
  std::uint64_t bytes = 0;
  std::vector<Finding> findings;
  // HTML pages whose links were not followed: the build has no HTML parser.
  std::size_t uncheckedPages = 0;
};

// Makes the book that options describe and writes it to options.output
// (mode 0755), replacing that file only once the whole book is ready.
// Entries are read, compressed and written a few at a time on every core, so
// memory stays small whatever the book's size; the output file itself is
// never taken in, even when it lies inside the pages folder. toolPath (the
// tool's resolved file path) locates the default reader; warn receives notes
// that do not stop the build, such as skipped links; progress is called
// after each entry written. The author checks run on what was written.
// Raises PackError for an unreadable file, a missing reader, a name the
// archive cannot hold, two names that differ only in letter case, a source
// file named like one of the reader's own entries, or a picture option that
// is not a Windows bitmap file. Nothing is written then.
BuildReport BuildBook(const BuildOptions& options, const std::string& toolPath,
                      const std::function<void(const std::string&)>& warn,
                      const std::function<void(const archive::WriteProgress&)>& progress = {});

}  // namespace pack
