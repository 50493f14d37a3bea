#pragma once

#include <string>

#include "pack/ImportedBook.h"

namespace pack {

// The settings text (CR LF lines) of a book made from an imported file: its
// title (fallbackTitle when it has none) and author, the first page of its
// page list as home, and a toolbar of Back, Next, Home, Search and Exit that
// steps through the page list.
std::string ImportedSettings(const ImportedBook& book, const std::string& fallbackTitle);

// The page list entry's text: one entry name a line, CR LF after each.
std::string ImportedPageList(const ImportedBook& book);

}  // namespace pack
