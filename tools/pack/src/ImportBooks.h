#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pack/CommandLine.h"
#include "pack/ImportSource.h"

namespace pack {

enum class ImportKind { Epub, Chm };

// The entries that the EPUB or compiled HTML help file options.sourceDir
// gives the book, as ImportEntries describes them. A build without the
// libraries that read such files raises PackError saying so.
std::vector<ImportedEntry> ImportedEntries(ImportKind kind, const BuildOptions& options,
                                           const std::function<void(const std::string&)>& warn);

}  // namespace pack
