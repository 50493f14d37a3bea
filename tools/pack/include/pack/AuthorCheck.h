#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// What the author checks look at: gathered from a finished book by check,
// or from the entries a build has just written.
struct BookFacts {
  // Entry names as stored, in archive order.
  std::vector<std::string> names;
  // The reader's own entries, when present.
  std::optional<std::string> settings;      // XSE1.MOXE
  std::optional<std::string> pageList;      // XSE2.MOXE
  std::optional<std::string> splashSeconds; // XSEI.MOXE
  // The href/src and url() references of each page and style sheet.
  std::map<std::string, std::vector<std::string>> references;
};

// One thing found: the entry it is about (empty for the book as a whole),
// and whether it makes the book unsound or only deserves a look.
struct Finding {
  std::string entry;
  std::string message;
  bool fault = true;
};

// Every fault an author can mend: page-list lines and a home entry that name
// no entry, references leading to no entry (external addresses and anchors
// of existing pages are fine), names folder mode will not write, and
// settings that stop the reader's start-up; plus warnings for settings the
// reader reads otherwise than written.
std::vector<Finding> CheckForAuthors(const BookFacts& facts);

// The entry a reference of the page leads to, as stored (upper-cased, "/"
// between levels), or nothing for an external address or a reference to
// the page itself. "" when it leads out of the book.
std::optional<std::string> ReferencedEntry(const std::string& page, const std::string& reference);

}  // namespace pack
