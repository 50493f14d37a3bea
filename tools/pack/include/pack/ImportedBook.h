#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// Content an import left in a file of a private folder, to be read only
// when the book's writer takes the entry, so that large pictures and media
// are in memory one at a time.
struct UnpackedContent {
  std::string path;
  std::uint64_t size = 0;
  // Keeps the folder until the last entry from it has been written.
  std::shared_ptr<const void> folder;
};

// One file of an imported book, named as its entry will be ("OEBPS/ch1.htm"):
// its content is held, or left unpacked (content is then empty).
struct ImportedFile {
  std::string name;
  std::string content;
  std::optional<UnpackedContent> unpacked = std::nullopt;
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
  // A help file's own name ("help.chm"), which its "help.chm::/page.htm"
  // references name; empty for other sources.
  std::string helpFile;
};

}  // namespace pack
