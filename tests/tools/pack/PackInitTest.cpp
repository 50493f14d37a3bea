// quillbook-pack init: from a folder of pages to the files a build needs,
// and on to a sound book.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PackTool.h"
#include "ToolAbilities.h"
#include "testsupport/TempDir.h"

namespace packtest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Lays out a small manual in a folder of its own inside the temporary directory. What init writes
// beside that folder therefore also lands in the temporary directory, where the tests look for it.
class PackInitTest : public ::testing::Test {
 protected:
  // The contents are chosen for what init has to sort out: a title spread over several lines, a
  // home page with unusual capitals, a page in a sub-folder, a plain text page, and a picture and
  // a style sheet that must not be listed as pages. The link to index.html#top reaches Index.HTML
  // only if letter case is ignored.
  PackInitTest() {
    WriteFile(m_dir.Path() / "manual/Index.HTML",
              "<html><head><title>\n  The Lighthouse\n  Manual </title></head><body>"
              "<a href=\"chapter2.htm\">2</a><img src=\"pictures/lamp.png\"></body></html>");
    WriteFile(m_dir.Path() / "manual/chapter2.htm", "<p>two <a href=\"index.html#top\">home</a></p>");
    WriteFile(m_dir.Path() / "manual/appendix/a.htm", "<p>a</p>");
    WriteFile(m_dir.Path() / "manual/Notes.txt", "plain text page");
    WriteFile(m_dir.Path() / "manual/pictures/lamp.png", "a picture, not a page");
    WriteFile(m_dir.Path() / "manual/style.css", "p { color: red }");
  }

  std::string Manual() const { return m_dir / "manual"; }

  // Members are set up before the constructor body runs, so the directory is there when the first
  // file is written.
  testsupport::TempDir m_dir;
};

TEST_F(PackInitTest, WritesSettingsAndPageListBesideTheFolder) {
  const ProcessResult result = Pack({"init", Manual()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(WithoutLeftOutNotes(result.err), "");

  // The home page first, then every other page in the book's own order.
  EXPECT_EQ(ReadFile(m_dir / "pages.txt"), "Index.HTML\nappendix/a.htm\nchapter2.htm\nNotes.txt\n");

  const std::string settings = ReadFile(m_dir / "settings.ini");
  // The line breaks and runs of blanks inside the title shrink to single blanks. Without the
  // parser the name of the folder serves as the title.
  EXPECT_THAT(settings, HasSubstr(kToolReadsHtml ? "\ntitle=The Lighthouse Manual\n" : "\ntitle=manual\n"));
  EXPECT_THAT(settings, HasSubstr("\nhome=Index.HTML\n"));
  EXPECT_THAT(settings, HasSubstr("\nwidth=640\n"));
  // The search panel's all-pages button has a caption.
  EXPECT_THAT(settings, HasSubstr("\nBL6=Search\n"));
  EXPECT_THAT(settings, HasSubstr("\n2=Search this page\n"));
  // Every section, and every key line after its own comment line.
  std::set<std::string> sections;
  const std::vector<std::string> lines = SplitLines(settings);
  std::size_t keys = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The set drops duplicates, so the comparison below shows that each expected section occurs
    // and no other does, but not that it occurs once.
    if (!lines[i].empty() && lines[i].front() == '[') sections.insert(lines[i]);
    // A line holding = cannot be empty, so front() is valid here. Comment lines that happen to
    // contain = are not counted as keys.
    if (lines[i].find('=') != std::string::npos && lines[i].front() != ';') {
      ++keys;
      // Has to stop the test, because i - 1 is unsigned and would wrap round to a huge index for
      // the first line.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(lines[i - 1].front(), ';') << lines[i];
    }
  }
  EXPECT_EQ(sections, (std::set<std::string>{"[cSettings]", "[cNav]", "[cEve]", "[cInfo]", "[cTool]", "[search]"}));
  // The sum is 33 and covers the whole file, so a new key in the settings must be added here,
  // while moving one between sections goes unnoticed.
  EXPECT_EQ(keys, 2u + 1u + 7u + 6u + 3u + 9u + 5u);

  // The suggested book name is the folder's name with -book added. The next test runs this same
  // command, with a reader program given as well.
  EXPECT_THAT(result.out, HasSubstr("quillbook-pack build " + Manual() + " -o " + (m_dir / "manual-book") +
                                    " --settings " + (m_dir / "settings.ini") + " --page-list " +
                                    (m_dir / "pages.txt")));
}

TEST_F(PackInitTest, NeverOverwritesAndLeadsToASoundBook) {
  // Names the pages in small letters although the home page is stored as Index.HTML, so the build
  // below also shows that the page list is matched without regard to case.
  WriteFile(m_dir / "pages.txt", "index.html\nchapter2.htm\n");
  const ProcessResult first = Pack({"init", Manual()});
  EXPECT_EQ(first.exitCode, 1);
  EXPECT_THAT(first.err, HasSubstr(m_dir / "pages.txt" + ": already exists; left as it is"));
  EXPECT_EQ(ReadFile(m_dir / "pages.txt"), "index.html\nchapter2.htm\n");
  // The run failed over pages.txt and still wrote settings.ini: each file is dealt with by itself.
  // By the second run both exist, and neither may change.
  const std::string settings = ReadFile(m_dir / "settings.ini");
  EXPECT_EQ(Pack({"init", Manual()}).exitCode, 1);
  EXPECT_EQ(ReadFile(m_dir / "settings.ini"), settings);

  const std::string book = m_dir / "manual-book";
  const ProcessResult built = Pack({"build", Manual(), "-o", book, "--reader", ReaderPath(), "--settings",
                                    m_dir / "settings.ini", "--page-list", m_dir / "pages.txt"});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_EQ(WithoutLeftOutNotes(built.err), "");
  const ProcessResult checked = Pack({"check", book});
  EXPECT_EQ(checked.exitCode, 0) << checked.out;
  // Six files from the folder, the settings and the page list make 8. Comparing the whole output
  // also rules out warnings, which the exit code would let through.
  EXPECT_EQ(checked.out, book + ": 8 entries, sound\n");
}

// A contents file the author names (here a help file's sitemap in a
// sub-folder) becomes a contents page in the folder: home and the first
// page-list line, the home page after it, and the book is sound.
TEST_F(PackInitTest, AContentsFileBecomesTheFirstPage) {
  if (!kToolReadsHtml) GTEST_SKIP() << "reading a contents file needs the HTML parser";
  // Occupies the name the new page would otherwise get, which is why contents-2.htm is expected
  // below.
  WriteFile(m_dir.Path() / "manual/contents.htm", "an author's own page of that name");
  // The targets are relative to the help folder, so ../Index.HTML must become Index.HTML in a page
  // that lies at the top of the manual. The second item is nested one level deeper and carries an
  // anchor that must survive.
  WriteFile(m_dir.Path() / "manual/help/toc.hhc",
            "<HTML><BODY><UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Home\">"
            "<param name=\"Local\" value=\"../Index.HTML\"></OBJECT><UL><LI><OBJECT type=\"text/sitemap\">"
            "<param name=\"Name\" value=\"Two\"><param name=\"Local\" value=\"../chapter2.htm#top\"></OBJECT>"
            "</UL></UL></BODY></HTML>");
  // Overwrites the home page from the fixture with one that has a style sheet link. The new
  // contents page is expected to take both its heading and its style from here.
  WriteFile(m_dir.Path() / "manual/Index.HTML",
            "<html><head><title>Lamps</title><link rel=\"stylesheet\" href=\"style.css\"></head></html>");
  const ProcessResult result = Pack({"init", Manual(), "--contents", m_dir / "manual/help/toc.hhc"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("wrote " + (m_dir / "manual/contents-2.htm")));
  EXPECT_EQ(ReadFile(m_dir / "manual/contents.htm"), "an author's own page of that name");
  const std::string page = ReadFile(m_dir / "manual/contents-2.htm");
  for (const char* part : {"<h1>Lamps</h1>", "<link rel=\"stylesheet\" href=\"style.css\">",
                           "<a href=\"Index.HTML\">Home</a>", "<a href=\"chapter2.htm#top\">Two</a>"})
    EXPECT_THAT(page, HasSubstr(part));
  // After the two leading pages the order ignores letter case: Notes.txt comes last, whereas plain
  // byte order would put its capital N before appendix. The file toc.hhc is not a page and is
  // missing from the list.
  EXPECT_EQ(ReadFile(m_dir / "pages.txt"),
            "contents-2.htm\nIndex.HTML\nappendix/a.htm\nchapter2.htm\ncontents.htm\nNotes.txt\n");
  EXPECT_THAT(ReadFile(m_dir / "settings.ini"), HasSubstr("\nhome=contents-2.htm\n"));

  const std::string book = m_dir / "manual-book";
  const ProcessResult built = Pack({"build", Manual(), "-o", book, "--reader", ReaderPath(), "--settings",
                                    m_dir / "settings.ini", "--page-list", m_dir / "pages.txt"});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  // Passes only if the links of the generated page lead to entries of the book.
  EXPECT_EQ(Pack({"check", book}).exitCode, 0);
}

TEST_F(PackInitTest, AContentsFileWithoutContentsIsRefused) {
  if (!kToolReadsHtml) GTEST_SKIP() << "reading a contents file needs the HTML parser";
  std::string uses;
  // Just 600 bytes of text, yet with the 102400-byte entity below they stand for 20480000 bytes,
  // above the limit of 16777216. The file itself stays near 100 KiB, so its size alone would not
  // give it away.
  for (int i = 0; i < 200; ++i) uses += "&e;";
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    // Follows directly on the path of the file, hence the colon at its start.
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a page without a list", "plain.htm", "<html><body><p>no list here</p></body></html>", ": holds no contents"},
      // 200 uses of 100 KiB each stand for more text than the import takes.
      {"a navigation document whose entities stand for 20 MB", "nav.xhtml",
       "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY e \"" + std::string(100 << 10, 'x') +
           "\">]><html><body><nav><ol><li><a href=\"index.html\">" + uses + "</a></li></ol></nav></body></html>",
       ": its entities stand for more than 16 MiB of text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = m_dir / c.file;
    WriteFile(file, c.text);
    const ProcessResult result = Pack({"init", Manual(), "--contents", file});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr(file + c.message));
    // A refused contents file must leave no page list behind. The cases share one directory, so a
    // leftover would also make the next run fail for another reason.
    EXPECT_FALSE(fs::exists(m_dir / "pages.txt"));
  }
  // An option without its value is an error in the command line and gives 2, not the 1 of a file
  // that was refused.
  EXPECT_EQ(Pack({"init", Manual(), "--contents"}).exitCode, 2);
}

TEST_F(PackInitTest, AFolderWithoutPages) {
  const std::string empty = m_dir / "empty";
  fs::create_directories(empty);
  const ProcessResult result = Pack({"init", empty});
  // A folder without pages is reported but is no failure, and both files are still written.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr(empty + ": no page found"));
  EXPECT_THAT(ReadFile(m_dir / "settings.ini"), HasSubstr("\ntitle=empty\n"));
  EXPECT_EQ(ReadFile(m_dir / "pages.txt"), "");

  // The files of the first run are still there and could also lead to exit code 1, so the message
  // is needed to tell the two reasons apart.
  const ProcessResult missing = Pack({"init", m_dir / "nowhere"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.err, HasSubstr("nowhere: not a folder"));
}

}  // namespace
}  // namespace packtest
