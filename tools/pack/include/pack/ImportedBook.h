#pragma once

#include <string>
#include <vector>

namespace pack {

// One file of an imported book, named as its entry will be ("OEBPS/ch1.htm").
struct ImportedFile {
  std::string name;
  std::string content;
};

// What an EPUB or compiled help file gives a book: its files, its reading
// order and its own description of itself.
struct ImportedBook {
  std::vector<ImportedFile> files;
  // Entry names in reading order; the first is the book's first page.
  std::vector<std::string> pageList;
  std::string title;
  std::string author;
  // The entry the source names as its contents file (a help file's
  // #SYSTEM); empty when it names none the book holds.
  std::string contentsFile;
};

}  // namespace pack
