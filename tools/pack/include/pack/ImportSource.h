#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pack/CommandLine.h"
#include "pack/ImportedBook.h"

namespace pack {

// One entry that an imported file gives the book; origin names it in
// messages. Its content is held, or read from unpacked when written.
struct ImportedEntry {
  std::string name;
  std::string content;
  std::string origin;
  std::optional<UnpackedContent> unpacked = std::nullopt;
};

// When the build's source is an EPUB or a compiled HTML help (CHM) file
// rather than a folder: the entries it gives the book, namely its files
// (XHTML pages stored as .htm pages), and the settings and page list made
// from it unless --settings or --page-list give them. Nothing for a folder
// or a missing source. warn receives the files left out. Raises PackError
// for a file of another kind, one that cannot be read, or one that holds a
// file named like one of the reader's own entries, and for either kind in a
// build without the libraries that read them.
std::optional<std::vector<ImportedEntry>> ImportEntries(const BuildOptions& options,
                                                        const std::function<void(const std::string&)>& warn);

}  // namespace pack
