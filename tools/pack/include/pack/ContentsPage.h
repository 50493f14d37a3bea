#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pack/ImportedBook.h"

namespace pack {

// One line of a book's contents: its title, the entry it leads to with the
// anchor kept ("OEBPS/ch1.xhtml#sec"; empty for a heading without a link),
// and the lines below it.
struct ContentsLine {
  std::string title;
  std::string target;
  std::vector<ContentsLine> below;
};

// The contents a contents file holds, in its order, targets resolved
// against the file's own entry name: an EPUB navigation document (its
// "toc" nav, else its first nav, else its first list), an EPUB 2 NCX, or a
// help file's sitemap (.hhc). Empty when the text holds none. Raises
// PackError, naming no file, for a build without the HTML parser and for
// XML whose entities stand for more text than the import takes.
// A "help.chm::/page.htm" form names a page from the book's top when
// help.chm is helpFile, and leads outside the book otherwise.
std::vector<ContentsLine> ReadContentsFile(const std::string& fileName, const std::string& text,
                                           const std::string& helpFile = "");

// The contents page: the title on top, then nested lists of links in the
// given order, plain HTML with the style sheets given (entry names) linked,
// so that the book's own styles dress it. Links are relative to pageName.
std::string ContentsPageHtml(const std::string& pageName, const std::string& title,
                             const std::vector<ContentsLine>& contents, const std::vector<std::string>& styleSheets);

// A name for the contents page that no entry of names has, in any letter
// case: "contents.htm", else "contents-2.htm" and so on.
std::string FreeContentsPageName(const std::vector<std::string>& names);

// The style sheets a page links (entry names), in its order.
std::vector<std::string> LinkedStyleSheets(const std::string& pageName, const std::string& page);

// How many lines the contents have, all levels counted.
std::size_t CountLines(const std::vector<ContentsLine>& contents);

// Adds a contents page made from the imported book's own contents (an
// EPUB's navigation document or NCX, a help file's .hhc) and puts it first
// in the page list, the source's first page after it. Nothing when the
// source has no contents. note receives what was made.
void AddContentsPage(ImportedBook& book, bool epub, const std::function<void(const std::string&)>& note);

}  // namespace pack
