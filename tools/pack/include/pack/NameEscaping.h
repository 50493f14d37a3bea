#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// The page names of one book that the archive cannot hold as they are
// ("schön.htm" holds the byte 0xB6), each with the escaped name it is
// stored under ("sch%C3%B6n.htm"), and the rewriting of every reference to
// them. A book whose names all fit has no escaped names, and nothing of it
// is rewritten.
class EscapedNames {
 public:
  // From the names of the book's entries, as the author gave them. Raises
  // PackError when an escaped name is the name of another entry as well.
  explicit EscapedNames(const std::vector<std::string>& names);

  bool Empty() const { return m_stored.empty(); }

  // The name an entry of that name is stored under.
  std::string StoredName(const std::string& name) const;

  // The entry's content with every reference to an escaped name rewritten
  // to the stored one, the rest of each reference ("?query", "#anchor")
  // kept; nothing when no reference changed. HTML pages and style sheets
  // only, by the name's extension; name is the author's.
  std::optional<std::string> RewriteEntry(const std::string& name, const std::string& content) const;

  // A page list with each line that names an escaped name replaced by the
  // stored name; every other line kept byte for byte.
  std::string RewritePageList(const std::string& text) const;

  // A settings text with a [cSettings] home that names an escaped name
  // replaced by the stored name; every other line kept byte for byte.
  std::string RewriteSettings(const std::string& text) const;

  // What the build tells the author: one line per changed name.
  std::vector<std::string> Notes() const;

 private:
  std::optional<std::string> StoredForLine(const std::string& line) const;

  // Author name with ASCII letters upper-cased -> stored name.
  std::map<std::string, std::string> m_stored;
  std::vector<std::pair<std::string, std::string>> m_changed;
};

// The address a page writes to reach the entry path: "%" (the escapes of
// a stored name), "#", "?" and blanks or control bytes written as escapes.
std::string AddressOfEntryPath(const std::string& path);

}  // namespace pack
