#pragma once

#include <functional>
#include <string>

#include "pack/ImportedBook.h"

namespace pack {

// Reads an EPUB: every file of it under its path, the spine (its linear
// items) as the page list, the package's first title and its creators.
// A file whose path would leave the book's folder, and a spine item the
// EPUB does not hold, are passed to skipped and left out. Raises PackError
// naming the file for a zip that cannot be read, a package document that
// cannot be found or parsed, or a spine that names no page it holds.
//
// libzip runs in a confined child that unpacks into a private folder made
// beside besidePath (the book being built; the system's temporary folder
// when it is empty); a crash, endless loop or
// exhausted memory there is refused as "PATH: not a valid EPUB file (...)".
// Pages, style sheets and the XML files are read; every other file is left
// unpacked (ImportedFile::unpacked) while the book lives.
ImportedBook ReadEpub(const std::string& path, const std::string& besidePath,
                      const std::function<void(const std::string&)>& skipped);

}  // namespace pack
