/*
 * Turns an EPUB or CHM file into the entries of a book. The reader for its kind fills an
 * ImportedBook, the contents page and the storing of XHTML pages as HTML then change that book in
 * place, and its files are moved out as entries. Settings and a page list made from the book
 * follow, each only if the options give none.
 */
#include "ImportBooks.h"

#include <algorithm>
#include <filesystem>

#include "archive/ArchiveWriter.h"
#include "archive/EntryNames.h"
#include "archive/SimExe.h"
#include "pack/ContentsPage.h"
#include "pack/ImportChm.h"
#include "pack/ImportEpub.h"
#include "pack/ImportRenaming.h"
#include "pack/ImportSettings.h"
#include "pack/PackError.h"
#include "pack/PageReferences.h"
#include "platform/system/Paths.h"

namespace pack {

std::vector<ImportedEntry> ImportedEntries(ImportKind kind, const BuildOptions& options,
                                           const std::function<void(const std::string&)>& warn) {
  const std::string& source = options.sourceDir;
  ImportedBook book = kind == ImportKind::Epub ? ReadEpub(source, options.output, warn) : ReadChm(source, warn);
  // Said always, so that an author sees at once whether the whole file came
  // in; the count is the source's own, before a contents page joins it.
  const auto pages = static_cast<std::size_t>(std::count_if(
      book.files.begin(), book.files.end(),
      [](const ImportedFile& file) { return IsHtmlName(archive::StoredName(file.name)); }));
  const std::size_t others = book.files.size() - pages;
  warn(source + ": took " + std::to_string(pages) + (pages == 1 ? " page" : " pages") + " and " +
       std::to_string(others) + (others == 1 ? " other file" : " other files"));

  try {
    AddContentsPage(book, kind == ImportKind::Epub, [&](const std::string& note) { warn(source + ": " + note); });
    StoreXhtmlPagesAsHtml(book);
  } catch (const PackError& error) {
    throw PackError(source + ": " + error.what());
  }

  std::vector<ImportedEntry> entries;
  for (ImportedFile& file : book.files) {
    // Tested after the two steps above, so that a page they add or rename is checked too. The
    // entries added below the loop are not.
    if (SimExe::IsInternalEntryName(archive::StoredName(file.name))) {
      throw PackError(source + ": " + file.name +
                      ": the extension .MOXE is kept for the reader's own entries");
    }
    // Moving the content avoids a second copy of large files. After this loop the book's names and
    // page list still hold, but its file contents do not.
    entries.push_back({file.name, std::move(file.content), source + ": " + file.name, std::move(file.unpacked)});
  }
  if (!options.settings) {
    // For "books/guide.epub" the stem is "guide".
    const std::string stem = platform::system::Utf8FromPath(platform::system::PathFromUtf8(source).stem());
    entries.push_back({SimExe::kSettingsEntry, ImportedSettings(book, stem), "the settings made from " + source});
  }
  if (!options.pageList)
    entries.push_back({SimExe::kPageListEntry, ImportedPageList(book), "the page list made from " + source});
  return entries;
}

}  // namespace pack
