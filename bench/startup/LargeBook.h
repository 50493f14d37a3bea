#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The books the end-to-end benchmarks read: many pages of about 50 KB of
// HTML-like text and a few pictures of 1 to 5 MB, made once and kept under
// the build folder.
namespace benchbook {

// The command line of the end-to-end benchmarks: --quick for the small book,
// --runs N for the number of measured runs (3 by default).
struct Options {
  bool quick = false;
  int runs = 3;
};
Options ParseOptions(int argc, char** argv);

struct Shape {
  std::string label;
  int pages;
  int pictures;
};

// 10,000 pages and 100 pictures (about 800 MB of content), or 1,000 pages
// and 2 pictures with quick.
Shape LargeShape();
Shape SmallShape();
// A tenth of the large book: 1,000 pages and 10 pictures.
Shape TenthShape();

// The name of page i, as stored ("PAGES/P312.HTM"): all pages in one folder.
std::string PageName(int i);
// Every page holds "everypage"; one page in a thousand holds "tenpages".
inline constexpr const char* kWordOnEveryPage = "everypage";
inline constexpr const char* kWordOnTenPages = "tenpages";

// The entries of the shape, compressed, one after the other, with no
// program part and no settings: a file of raw archive entries, made once.
// No compressed data hold the opening text, so the walk finds no stray
// names in them.
std::string EnsureEntries(const Shape& shape, const std::string& cacheFolder);

// The same pages and pictures as files below folder (made once), under
// their stored names in small letters, as links write them, for programs
// that open them from a folder.
void EnsurePlainFolder(const Shape& shape, const std::string& entriesPath, const std::string& folder);

// One raw entry of content, compressed at the default level.
std::string Entry(const std::string& name, const std::string& content);

// Writes bytes, then appends the file at tailPath, to path; executable when
// asked, as a book is.
void WriteBook(const std::string& path, const std::string& head, const std::string& tailPath, bool executable);

std::string ReadWholeFile(const std::string& path);

}  // namespace benchbook
