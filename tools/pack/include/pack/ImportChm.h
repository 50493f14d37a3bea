#pragma once

#include <functional>
#include <string>

#include "pack/ImportedBook.h"

namespace pack {

// Reads a compiled HTML help file: every ordinary file of it (pages,
// pictures, style sheets, its contents file) under its path, the pages of
// the contents file in its order as the page list, the default topic first
// when the contents leave it out, and the help file's title. A file whose
// path would leave the book's folder is passed to skipped and left out.
// Links of its pages that name the help file itself ("ms-its:help.chm::/
// a.htm") become relative paths. Raises PackError naming the file for one that cannot be read or that
// names no page at all.
ImportedBook ReadChm(const std::string& path, const std::function<void(const std::string&)>& skipped);

}  // namespace pack
