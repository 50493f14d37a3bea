/*
 * Gives a book's XHTML pages names ending in .htm, stores them as HTML and points references to
 * them at the new names. The new names are all chosen first, in a map keyed by the upper-cased old
 * name, because a file may refer to a page that comes later in the list. Then the pages and style
 * sheets are rewritten in place through a rewriter built for each file, and last the page list is
 * brought in line.
 */
#include "pack/ImportRenaming.h"

#include <map>
#include <set>

#include "pack/ImportCss.h"
#include "pack/ImportMarkup.h"
#include "pack/ImportPaths.h"
#include "pack/PackError.h"

namespace pack {

namespace {

// The upper-cased extension from the last "." of the last name part.
std::string UpperExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return AsciiUpper(name.substr(dot));
}

bool IsXhtml(const std::string& name) {
  const std::string extension = UpperExtension(name);
  return extension == ".XHTML" || extension == ".XHT";
}

bool IsHtml(const std::string& name) {
  const std::string extension = UpperExtension(name);
  return extension == ".HTM" || extension == ".HTML";
}

// Upper-cased old name to new name.
using Renames = std::map<std::string, std::string>;

Renames ChooseNames(const ImportedBook& book) {
  // Holds the names of all files from the start, then each new name too, so that no page takes a
  // name in use, whatever its case. With "a.xhtml" and "a.xht", in that order, the first becomes
  // "a.htm" and the second "a.xht.htm".
  std::set<std::string> taken;
  for (const ImportedFile& file : book.files) taken.insert(AsciiUpper(file.name));
  Renames renames;
  for (const ImportedFile& file : book.files) {
    if (!IsXhtml(file.name)) continue;
    const std::string stem = file.name.substr(0, file.name.size() - UpperExtension(file.name).size());
    std::string renamed = stem + ".htm";
    if (taken.count(AsciiUpper(renamed))) renamed = file.name + ".htm";
    if (taken.count(AsciiUpper(renamed))) {
      throw PackError(file.name + ": no free name ending in .htm is left for this XHTML page");
    }
    taken.insert(AsciiUpper(renamed));
    renames.emplace(AsciiUpper(file.name), renamed);
  }
  return renames;
}

std::string LastPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The written path with its last part changed as the entry's name was:
// the old extension replaced by ".htm", or ".htm" added.
std::string RenamedPath(const std::string& written, const std::string& oldName, const std::string& newName) {
  const std::string oldExtension = UpperExtension(oldName);
  if (LastPart(newName) == LastPart(oldName) + ".htm") return written + ".htm";
  // Only the extension is cut from the path as written, so its folders and escapes stay:
  // "../t/ch%201.xhtml" becomes "../t/ch%201.htm".
  if (written.size() >= oldExtension.size() &&
      AsciiUpper(written.substr(written.size() - oldExtension.size())) == oldExtension) {
    return written.substr(0, written.size() - oldExtension.size()) + ".htm";
  }
  // The extension was written escaped: write the new last part out plainly.
  const std::size_t slash = written.rfind('/');
  // For example, "t/ch1%2Exhtml" becomes "t/ch1.htm".
  return (slash == std::string::npos ? "" : written.substr(0, slash + 1)) + LastPart(newName);
}

// The rewriter keeps a reference to renames, which must outlive it, but its own copy of fromEntry.
// An empty answer leaves the reference as it is written; otherwise the query and fragment are put
// back after the new path.
ReferenceRewriter RewriterFor(const std::string& fromEntry, const Renames& renames) {
  return [&renames, fromEntry](const std::string& reference) -> std::optional<std::string> {
    const std::optional<EntryReference> read = ReadEntryReference(fromEntry, reference);
    if (!read) return std::nullopt;
    const auto renamed = renames.find(AsciiUpper(read->target));
    if (renamed == renames.end()) return std::nullopt;
    return RenamedPath(read->written, read->target, renamed->second) + read->rest;
  };
}

}  // namespace

// Changes the book in place: if a page fails, the files before it are already rewritten.
void StoreXhtmlPagesAsHtml(ImportedBook& book) {
  const Renames renames = ChooseNames(book);
  if (renames.empty()) return;
  for (ImportedFile& file : book.files) {
    const ReferenceRewriter rewrite = RewriterFor(file.name, renames);
    try {
      if (IsXhtml(file.name)) {
        file.content = XhtmlPageToHtml(file.content, rewrite);
        // The name changes only after the content is converted, so a failure is reported under the
        // old name, which is also the key looked up here.
        file.name = renames.at(AsciiUpper(file.name));
      } else if (IsHtml(file.name)) {
        // Without a changed reference there is no new page, and the content stays byte for byte as
        // it was.
        if (std::optional<std::string> page = RewriteHtmlPage(file.content, rewrite))
          file.content = std::move(*page);
      } else if (UpperExtension(file.name) == ".CSS") {
        file.content = RewriteCssReferences(file.content, rewrite);
      }
    } catch (const PackError& error) {
      throw PackError(file.name + ": " + error.what());
    }
  }
  for (std::string& line : book.pageList) {
    const auto renamed = renames.find(AsciiUpper(line));
    if (renamed != renames.end()) line = renamed->second;
  }
}

}  // namespace pack
