#pragma once

#include <ostream>
#include <string>

namespace pack {

// Reading a finished book with the reader's own archive code, so that what
// these show is what the reader will see.

// Writes the names the reader's entry scan reports, one a line, in archive
// order. Raises PackError when the book cannot be read.
void ListEntries(const std::string& bookPath, std::ostream& out);

// Writes the content of the named entry, nothing when there is none.
// Raises PackError when the book cannot be read or the entry's data do not
// inflate (the message then carries the reader's own error text).
void CatEntry(const std::string& bookPath, const std::string& name, std::ostream& out);

// Writes one line for every entry the reader would read wrongly and returns
// how many there were; with none, writes a one-line summary.
std::size_t CheckEntries(const std::string& bookPath, std::ostream& out);

}  // namespace pack
