#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pack {

// One thing found: the entry it is about (empty for the book as a whole),
// and whether it makes the book unsound or only deserves a look.
struct Finding {
  std::string entry;
  std::string message;
  bool fault = true;
};

// What the author checks look at: gathered from a finished book by check,
// or from the entries a build has just written.
struct BookFacts {
  // Entry names as stored, in archive order.
  std::vector<std::string> names;
  // The reader's own entries, when present.
  std::optional<std::string> settings;      // XSE1.MOXE
  std::optional<std::string> pageList;      // XSE2.MOXE
  std::optional<std::string> splashSeconds; // XSEI.MOXE
  // What CheckReferences found in the pages and style sheets, in entry
  // order: only the references that lead nowhere are kept, so that a book
  // of many pages needs no table of every link.
  std::vector<Finding> references;
};

// The entries of a book as references reach them: levels joined with "/",
// "." and ".." taken out, letters as stored.
class ReachableEntries {
 public:
  explicit ReachableEntries(const std::vector<std::string>& names);
  // Whether the reader finds an entry for the name: as it is, with its
  // escapes decoded (as the browser sends it), or under the escaped name a
  // page whose name the archive cannot hold is stored under.
  bool Holds(const std::string& entry) const;

 private:
  std::set<std::string> m_entries;
};

// One finding for every reference of the page that leads to no entry or out
// of the book (each reference once). Safe to call from several threads.
std::vector<Finding> CheckReferences(const ReachableEntries& entries, const std::string& page,
                                     const std::vector<std::string>& references);

// Every fault an author can mend: page-list lines and a home entry that name
// no entry, names folder mode will not write, and settings that stop the
// reader's start-up, followed by the references' findings; plus warnings for
// settings the reader reads otherwise than written.
std::vector<Finding> CheckForAuthors(const BookFacts& facts);

// The entry a reference of the page leads to, as stored (upper-cased, "/"
// between levels), or nothing for an external address or a reference to
// the page itself. "" when it leads out of the book.
std::optional<std::string> ReferencedEntry(const std::string& page, const std::string& reference);

}  // namespace pack
