// quillbook-pack list, cat and check on books written byte by byte, damaged
// ones included, to show that they report what the reader itself reads.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PackTool.h"
#include "archive/ArchiveWriter.h"
#include "testsupport/TempDir.h"

namespace packtest {
namespace {

using ::testing::HasSubstr;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Makes books from raw entries, without the archive writer, so that names, order and data reach
// the tool as a case gives them. RawBook writes to the same path each time, so a book must be used
// before the next one is made.
class PackReadTest : public ::testing::Test {
 protected:
  // Writes the reader program followed by the given raw entries.
  std::string RawBook(const std::vector<std::string>& entries) {
    std::string bytes = ReadFile(ReaderPath());
    for (const std::string& entry : entries) bytes += entry;
    const std::string path = m_dir / "book";
    WriteFile(path, bytes);
    return path;
  }

  testsupport::TempDir m_dir;
};

// An absent entry reads as empty, as in the reader; only standard error
// tells it from an empty entry.
TEST_F(PackReadTest, CatOfAnAbsentEntryPrintsNothing) {
  const std::string book =
      RawBook({archive::RawEntry("INDEX.HTM", archive::Compress("home")), archive::RawEntry("EMPTY.TXT", archive::Compress(""))});
  // Names are found whatever their case, as empty.txt and index.htm below show, but they must
  // match whole: neither INDEX nor INDEX.HTM with a blank after it finds INDEX.HTM.
  for (const char* name : {"MISSING.HTM", "INDEX", "INDEX.HTM ", "XSE1.MOXE"}) {
    SCOPED_TRACE(name);
    const ProcessResult result = Pack({"cat", book, name});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr(book + ": " + name + ": no such entry"));
  }
  const ProcessResult empty = Pack({"cat", book, "empty.txt"});
  EXPECT_EQ(empty.exitCode, 0);
  // Joins the two streams to check both at once: an entry that is present but empty gives no
  // message, unlike the absent ones above.
  EXPECT_EQ(empty.out + empty.err, "");
  EXPECT_EQ(Pack({"cat", book, "index.htm"}).out, "home");
}

TEST_F(PackReadTest, CatOfADamagedEntryFailsWithTheReadersMessage) {
  std::string wrongTrailer = archive::Compress("some page text");
  // A zlib stream ends with the Adler-32 checksum of its content. Flipping one bit of the last
  // byte leaves the compressed data readable and makes only the checksum disagree.
  wrongTrailer.back() = static_cast<char>(wrongTrailer.back() ^ 0x01);
  const std::string whole = archive::Compress("some page text that is long enough to cut");
  struct Case {
    const char* what;
    std::string data;
    std::string message;
  };
  // A buffer error is expected where the data ends before the stream does: no data at all, or half
  // a stream. A data error is expected where bytes are present but wrong: "plain text" begins with
  // 0x70, whose low four bits are 0, where a zlib header has 8 for deflate.
  const Case cases[] = {
      {"no data between the markers", "", "buffer error"},
      {"stream cut short", whole.substr(0, whole.size() / 2), "buffer error"},
      {"wrong Adler-32 trailer", wrongTrailer, "data error"},
      {"not a zlib stream", "plain text, never compressed", "data error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string book = RawBook({archive::RawEntry("BAD.HTM", c.data)});
    const ProcessResult result = Pack({"cat", book, "BAD.HTM"});
    EXPECT_EQ(result.exitCode, 1);
    // No part of the page may be printed before the fault is known. With the wrong trailer the
    // whole text can be decompressed, and the failure shows only at the end.
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("BAD.HTM"));
    EXPECT_THAT(result.err, HasSubstr(c.message));
  }
}

TEST_F(PackReadTest, ListReportsWhatTheReadersScanReports) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    std::vector<std::string> listed;
  };
  const std::string data = archive::Compress("x");
  // Entries are neither sorted nor merged when their names are equal, and their case is kept; only
  // blanks around a name are dropped. A reader program without entries gives an empty list and
  // exit status 0.
  const Case cases[] = {
      {"archive order, not sorted",
       {archive::RawEntry("B.HTM", data), archive::RawEntry("A.HTM", data)},
       {"B.HTM", "A.HTM"}},
      {"blanks around a stored name are trimmed",
       {archive::RawEntry(" LEAD.HTM ", data)},
       {"LEAD.HTM"}},
      {"the same name twice",
       {archive::RawEntry("A.HTM", data), archive::RawEntry("A.HTM", data)},
       {"A.HTM", "A.HTM"}},
      {"lower-case names as stored", {archive::RawEntry("low.htm", data)}, {"low.htm"}},
      {"no entries", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult result = Pack({"list", RawBook(c.entries)});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(SplitLines(result.out), c.listed);
  }
}

TEST_F(PackReadTest, CheckReportsEntriesTheReaderWouldReadWrongly) {
  const std::string htm = archive::Compress("<p>short name</p>");
  const std::string html = archive::Compress("<p>long name</p>");
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    int exitCode;
    std::string named;
  };
  // INDEX.HTM is the beginning of INDEX.HTML, so the order decides: with the longer name first the
  // check fails, with the shorter first the same two entries are sound. These books have no
  // settings, which is only a warning and leaves the exit status at 0.
  const Case cases[] = {
      {"longer name first",
       {archive::RawEntry("INDEX.HTML", html), archive::RawEntry("INDEX.HTM", htm)},
       1,
       "INDEX.HTM"},
      {"shorter name first", {archive::RawEntry("INDEX.HTM", htm), archive::RawEntry("INDEX.HTML", html)}, 0, "2 entries, sound"},
      {"damaged data", {archive::RawEntry("OK.HTM", htm), archive::RawEntry("BAD.HTM", "garbage")}, 1, "BAD.HTM"},
      {"lower-case name", {archive::RawEntry("page.htm", htm)}, 1, "page.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult result = Pack({"check", RawBook(c.entries)});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr(c.named));
  }
}

TEST_F(PackReadTest, BooksThatCannotBeOpened) {
  const std::string missing = m_dir / "no-such-book";
  // The three commands that read a book must fail alike, with the path in the message.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list", missing}, {"cat", missing, "INDEX.HTM"}, {"check", missing}}) {
    SCOPED_TRACE(args.front());
    const ProcessResult result = Pack(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("no-such-book"));
  }
}

// Help on every command with --help or -h (exit 0, on standard output);
// usage errors exit 2 with the message and the usage on standard error.
TEST(PackUsageTest, HelpAndBadArguments) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // Asking for help comes before the count of arguments: "cat book -h" shows the help and exits 0,
  // though "cat book" alone exits 2 for want of a second argument.
  const Case cases[] = {
      {{"--help"}, 0, "quillbook-pack init PAGES_DIR"},
      {{"-h"}, 0, "quillbook-pack check BOOK"},
      {{"help"}, 0, "quillbook-pack build SOURCE_DIR"},
      {{"help", "cat"}, 0, "no such entry"},
      {{"build", "--help"}, 0, "--page-list FILE"},
      {{"build", "pages", "-o", "book", "-h"}, 0, "--jobs N"},
      {{"init", "-h"}, 0, "never overwritten"},
      {{"list", "--help"}, 0, "\\xNN"},
      {{"cat", "book", "-h"}, 0, "Usage: quillbook-pack cat BOOK NAME"},
      {{"check", "--help"}, 0, "Exit status 0 when the book is sound"},
      {{}, 2, "no command given"},
      {{"pack"}, 2, "unknown command pack"},
      {{"help", "pack"}, 2, "unknown command pack"},
      {{"list"}, 2, "list wants 1 argument"},
      {{"cat", "book"}, 2, "cat wants 2 arguments"},
      {{"check", "a", "b"}, 2, "check wants 1 argument"},
      {{"check", "--verbose", "a"}, 2, "check: unknown option --verbose"},
      {{"init"}, 2, "init wants 1 argument"},
      {{"build", "a", "b", "-o", "x"}, 2, "build wants exactly one SOURCE_DIR"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& arg : c.args) label += arg + " ";
    SCOPED_TRACE(label);
    const ProcessResult result = Pack(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Help that was asked for belongs on standard output and a usage error on standard error; the
    // last expectation below makes sure that the other stream stays empty.
    const std::string& shown = c.exitCode == 0 ? result.out : result.err;
    EXPECT_THAT(shown, HasSubstr("Usage"));
    EXPECT_THAT(shown, HasSubstr(c.message));
    EXPECT_EQ(c.exitCode == 0 ? result.err : result.out, "");
  }
}

}  // namespace
}  // namespace packtest
