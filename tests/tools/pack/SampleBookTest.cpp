// The sample book that the build makes: every source file is in it, the
// reader reads every entry back, and the pages' links and page list name
// entries of the book.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PackTool.h"
#include "testsupport/TempDir.h"

namespace packtest {
namespace {

namespace fs = std::filesystem;

const std::string kBook = QUILLBOOK_SAMPLE_BOOK;
const fs::path kSource = QUILLBOOK_SAMPLE_SOURCE;

// The reader's own entries the build passes to quillbook-pack.
const std::vector<std::string> kInternalEntries = {
    "B1.MOXE", "B2.MOXE", "B3.MOXE", "B4.MOXE", "B5.MOXE", "B6.MOXE", "B7.MOXE", "B8.MOXE", "B9.MOXE",
    "LOGO.MOXE", "XSE0.MOXE", "XSE1.MOXE", "XSE2.MOXE", "XSEI.MOXE"};

// Page files under their stored names: the path below "pages", with "/" between levels,
// upper-cased. Files whose names differ only in letter case fall together in the set.
std::set<std::string> SourcePageNames() {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "pages")) {
    if (entry.is_regular_file()) names.insert(UpperAscii(entry.path().lexically_relative(kSource / "pages").generic_string()));
  }
  return names;
}

std::string Cat(const std::string& name) {
  const ProcessResult result = Pack({"cat", kBook, name});
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that returns
  // void. After a failure the caller still gets whatever was written.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The text after the last break is added even when it is empty: "a\r\n" gives "a" and "", and an
// empty text gives one empty line. Callers therefore trim the text first.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

// The folder part of an entry name, with its closing "/".
std::string FolderOf(const std::string& name) {
  const auto slash = name.rfind('/');
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

TEST(SampleBookTest, HoldsEveryPageAndTheReadersEntriesInOrder) {
  const ProcessResult listed = Pack({"list", kBook});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const std::vector<std::string> names = SplitLines(listed.out);

  std::set<std::string> expected = SourcePageNames();
  // Stops the test when the scan found no home page, before an incomplete set is compared.
  ASSERT_THAT(expected, ::testing::Contains("INDEX.HTM"));
  expected.insert(kInternalEntries.begin(), kInternalEntries.end());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
  // The set above hides repeated names, so the counts are compared too: an entry listed twice
  // makes names longer than expected.
  EXPECT_EQ(names.size(), expected.size());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  const ProcessResult checked = Pack({"check", kBook});
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
}

TEST(SampleBookTest, PagesAndPicturesAreStoredByteForByte) {
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "pages")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().lexically_relative(kSource / "pages").generic_string();
    SCOPED_TRACE(name);
    // The name goes in with the letter case of the source file, while the book lists it
    // upper-cased, so this also needs a lookup that ignores case.
    EXPECT_EQ(Cat(name), testsupport::ReadFile(entry.path()));
  }
}

TEST(SampleBookTest, SettingsAndPageListUseCrLfAndNamePagesOfTheBook) {
  const std::set<std::string> pages = SourcePageNames();
  for (const char* entry : {"XSE1.MOXE", "XSE2.MOXE"}) {
    SCOPED_TRACE(entry);
    const std::string text = Cat(entry);
    ASSERT_FALSE(text.empty());
    // Matches a line feed at the start of the text or after any byte but CR: "a\r\nb\n" is caught
    // at the "\n" after "b".
    EXPECT_EQ(std::regex_search(text, std::regex("(^|[^\r])\n")), false) << "a line ends without CR";
  }
  const std::vector<std::string> list = CrLfLines(Trim(Cat("XSE2.MOXE")));
  ASSERT_FALSE(list.empty());
  for (const std::string& line : list) EXPECT_THAT(pages, ::testing::Contains(UpperAscii(Trim(line))));

  std::smatch home;
  // The match keeps iterators into the searched text, so the text needs a variable that lives as
  // long as home.
  const std::string settings = Cat("XSE1.MOXE");
  // The setting must follow another line and end in CR; the group stops before that CR.
  ASSERT_TRUE(std::regex_search(settings, home, std::regex("\nhome=([^\r]*)\r")));
  EXPECT_THAT(pages, ::testing::Contains(UpperAscii(Trim(home[1]))));
  EXPECT_EQ(Cat("XSEI.MOXE"), "2");
}

// A broken link in the sample would show an empty page or a missing picture.
TEST(SampleBookTest, EveryLinkOfAPageNamesAnEntry) {
  const std::set<std::string> pages = SourcePageNames();
  // Group 1 is an href or src target, group 2 a url("...") target. Shutting out "#" and ":" skips
  // targets with a fragment or a scheme, such as "a.htm#top". The raw string needs its own
  // delimiter because the pattern contains a parenthesis followed by a quote.
  const std::regex link(R"re((?:href|src)="([^"#:]+)"|url\("([^")#:]+)"\))re");
  std::size_t links = 0;
  for (const std::string& name : pages) {
    const bool html = name.ends_with(".HTM") || name.ends_with(".HTML");
    if (!html && !name.ends_with(".CSS")) continue;
    SCOPED_TRACE(name);
    const std::string text = Cat(name);
    if (html) {
      // The loop below resolves this link against the page's folder, so each folder with HTML
      // pages needs its own STYLE.CSS.
      EXPECT_THAT(text, ::testing::HasSubstr("href=\"style.css\""));
    }
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
      // Folder and target are joined as plain text: "SUB/A.HTM" with "b.gif" looks for
      // "SUB/B.GIF". A "../" is not resolved, so such a target would not be found.
      EXPECT_THAT(pages, ::testing::Contains(UpperAscii(FolderOf(name) + target))) << target;
      ++links;
    }
  }
  // Guards against a pattern that matches too little, which would let the loop pass without
  // checking much.
  EXPECT_GT(links, pages.size());
}

}  // namespace
}  // namespace packtest
