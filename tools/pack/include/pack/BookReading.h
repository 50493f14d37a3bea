#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "pack/AuthorCheck.h"

namespace pack {

// Reading a finished book with the reader's own archive code, so that what
// these show is what the reader will see. Names are shown with their
// control bytes escaped.

// Writes the names the reader's entry scan reports, one a line, in archive
// order. Raises PackError when the book cannot be read.
void ListEntries(const std::string& bookPath, std::ostream& out);

// Writes the content of the named entry and answers true, or writes nothing
// and answers false when the book holds no such entry. Raises PackError when
// the book cannot be read or the entry's data do not inflate (the message
// names the book and the entry and carries the reader's own error text).
bool CatEntry(const std::string& bookPath, const std::string& name, std::ostream& out);

struct CheckSummary {
  std::size_t entries = 0;
  std::size_t faults = 0;
  std::size_t warnings = 0;
  // HTML pages whose links were not followed: the build has no HTML parser.
  std::size_t uncheckedPages = 0;
};

// Prints each finding as "BOOK: ENTRY: message" ("warning: " before the
// message of one that does not make the book unsound).
void PrintFindings(const std::string& bookPath, const std::vector<Finding>& findings, std::ostream& out);

// The one-line summary of a check.
std::string CheckSummaryLine(const std::string& bookPath, const CheckSummary& summary);

// Checks the book: entries the reader would read wrongly and everything
// CheckForAuthors finds, one line each, then the summary line. Raises
// PackError "not a book" for a file that holds no book archive.
CheckSummary CheckBookFile(const std::string& bookPath, std::ostream& out);

}  // namespace pack
