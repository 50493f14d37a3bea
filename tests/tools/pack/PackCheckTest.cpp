// quillbook-pack check for authors: small books with one fault each, made
// from one sound book, and what check and build say about them.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PackTool.h"
#include "ToolAbilities.h"
#include "archive/ArchiveWriter.h"
#include "testsupport/TempDir.h"

namespace packtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::ReadFile;
using testsupport::WriteFile;

using Entries = std::map<std::string, std::string>;

// A book without faults: links in every form the check must accept.
Entries SoundBook() {
  // The links lean on several matching rules at once. SUB/C.HTM#part finds sub/c.htm because
  // letter case does not count and the anchor is cut off, with%20space.htm is decoded before the
  // lookup, and a.htm?q=1 loses its query. In sub/d.css the name not-read.png stands inside a
  // style sheet comment and has no entry, so the book is sound only as long as comments are
  // skipped. The page list has blanks around sub/c.htm for the same kind of reason. Adding or
  // removing an entry here changes the counts of 10 and 11 expected further down.
  return {
      {"index.htm",
       "<html><head><title>Home</title><link rel=stylesheet href=\"style.css\"></head><body>"
       "<a href=\"a.htm\">a</a> <a href=\"SUB/C.HTM#part\">c</a> <a href=\"#top\">top</a>"
       "<a href=\"http://example.com/x.htm\">out</a> <a href=\"mailto:me@example.com\">mail</a>"
       "<a href=\"http://quillbook/A.HTM\">book address</a> <a href=\"with%20space.htm\">blank</a>"
       "<img src=\"pic.png\"><a href=\"a.htm?q=1\">query</a><script src=\"data:,x\"></script></body></html>"},
      {"a.htm", "<p style=\"background: url(pic.png)\">a</p>"},
      {"sub/c.htm", "<a href=\"../index.htm\">up</a><img src='../PIC.PNG'><a href=\"./d.htm\">d</a>"},
      {"sub/d.htm", "<style>@import 'd.css'; p { background: url( \"../pic.png\" ) }</style>"},
      {"sub/d.css", "/* url(not-read.png) */ body { background: url(../pic.png) }"},
      {"style.css", "@import url(\"sub/d.css\");"},
      {"pic.png", "not really a picture"},
      {"with space.htm", "<p>blank</p>"},
      {"XSE1.MOXE",
       "[cSettings]\r\nDATA=11010101100000000000\r\nhome=index.htm\r\n[cEve]\r\nwidth=$300\r\n"
       "[cTool]\r\nbgColor=clBtnFace\r\ntxColor=$00FF0000\r\n"},
      {"XSE2.MOXE", "index.htm\r\na.htm\r\n sub/c.htm \r\nwith%20space.htm"},
  };
}

// The headers of a 24-bit bitmap file declaring the size, without pixels.
std::string BitmapDeclaring(std::uint32_t width, std::uint32_t height) {
  // The bytes add up to 54: a 14-byte file header, then a 40-byte information header. The file
  // ends where the pixels would begin, so a refusal has to come from the declared size or the
  // missing pixels, not from a malformed start.
  std::string bytes = "BM";
  // Writes the low byte first, as bitmap files store numbers: 16385 is 0x4001, so with a count of
  // 4 it becomes 01 40 00 00.
  const auto put = [&bytes](std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(54, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(width, 4);
  put(height, 4);
  put(1, 2);
  put(24, 2);
  // Six 4-byte fields left at zero. With the size, width, height, planes and bit count above (4 +
  // 4 + 4 + 2 + 2 = 16 bytes) they fill the 40 bytes the header declares for itself.
  bytes.append(24, '\0');
  return bytes;
}

// Makes the books for the tests below. GoogleTest builds a new fixture object for each test, so no
// test sees the files of another, but the calls within one test share a directory.
class PackCheckTest : public ::testing::Test {
 protected:
  // The book's entries (upper-cased by the writer) followed by raw ones.
  std::string Book(const Entries& entries, const std::vector<std::string>& raw = {}) {
    // The archive is written behind the bytes of the reader program. Entries go in by the map's
    // sorted order, and a name can occur just once in it.
    archive::ArchiveWriter writer(ReadFile(ReaderPath()));
    for (const auto& [name, content] : entries) writer.Add(name, content);
    std::string bytes = writer.Finish();
    // Raw entries are put behind the finished archive and bypass the writer, which would
    // upper-case their names. That is how a name such as low.htm reaches the check with its small
    // letters intact.
    for (const std::string& entry : raw) bytes += entry;
    // The path is the same on each call, so a loop that makes several books replaces the previous
    // one and must run the tool before making the next.
    const std::string path = m_dir / "book";
    WriteFile(path, bytes);
    return path;
  }

  testsupport::TempDir m_dir;
};

// Runs one table of faults through the same steps: copy the sound book, change it, write it, check
// it, then compare exit code, text and number of lines. The line count matters as much as the
// text, since it catches a fault that is reported twice or that sets off a second, unwanted
// finding.
TEST_F(PackCheckTest, EachFaultIsReportedWithItsEntry) {
  struct Case {
    const char* what;
    // Changes a copy of the sound book; cases whose fault lies in a raw entry leave the copy as it
    // is.
    std::function<void(Entries&)> change;
    std::vector<std::string> raw;
    // 1 when a fault is found, 0 for a sound book and also for one that has nothing but warnings.
    int exitCode;
    std::string line;  // text of the line that names it
    // A sound book prints its summary alone, hence the cases with 1. The case with 3 has one bad
    // name that breaks two rules.
    std::size_t lines = 2;  // lines printed: one a finding, then the summary
    // Found by reading an HTML page, which a tool without the HTML parser
    // leaves out.
    bool inPage = false;
  };
  // Adds the entry or replaces the one of that name. The inner lambda captures copies because it
  // is called long after the parameters of set are gone.
  const auto set = [](std::string name, std::string content) {
    return [name, content](Entries& e) { e[name] = content; };
  };
  // A valid compressed page for the raw entries, so that the name is the one thing wrong with
  // them.
  const std::string data = archive::Compress("<p>x</p>");
  const Case cases[] = {
      {"sound", [](Entries&) {}, {}, 0, "10 entries, sound", 1},
      {"page-list line naming no entry", set("XSE2.MOXE", "index.htm\r\nnothing.htm"), {}, 1,
       "XSE2.MOXE: page list line 2 names no entry: \"nothing.htm\""},
      {"empty page-list line", set("XSE2.MOXE", "index.htm\r\n\r\na.htm"), {}, 1, "XSE2.MOXE: page list line 2 is empty"},
      {"missing home entry", set("XSE1.MOXE", "[cSettings]\r\nDATA=1\r\nhome=gone.htm"), {}, 1,
       "XSE1.MOXE: the home entry \"gone.htm\" ([cSettings] home) names no entry"},
      {"empty home entry", set("XSE1.MOXE", "[cSettings]\r\nDATA=1"), {}, 1, "XSE1.MOXE: no home entry: [cSettings] home is empty"},
      {"list mode takes the page list's first line",
       [](Entries& e) {
         // The home key names an entry that exists, so the finding can come only from the page
         // list's first line. The same line is also reported as a page-list line without an entry,
         // which makes two findings and a summary, 3 lines in all.
         e["XSE1.MOXE"] = "[cSettings]\r\nDATA=11111111100000000001\r\nhome=index.htm";
         e["XSE2.MOXE"] = "gone.htm\r\nindex.htm";
       },
       {}, 1, "XSE1.MOXE: the home entry \"gone.htm\" (the page list's first line (list mode)) names no entry", 3},
      {"list mode without a page list opens blank, whatever home says",
       [](Entries& e) {
         e["XSE1.MOXE"] = "[cSettings]\r\nDATA=11111111100000000001\r\nhome=index.htm";
         // With the page list gone there is no list line left to complain about, so the missing
         // home entry is the single finding, although home=index.htm would be valid outside list
         // mode.
         e.erase("XSE2.MOXE");
       },
       {}, 1,
       "XSE1.MOXE: no home entry: list mode opens the page list's first line, and the book has no page list "
       "(XSE2.MOXE), so the book opens on a blank page", 2},
      {"link to no entry", set("a.htm", "<a href=\"b.htm\">b</a>"), {}, 1,
       "A.HTM: reference \"b.htm\" leads to no entry", 2, true},
      {"link to an anchor of no entry", set("a.htm", "<a href=\"b.htm#x\">b</a>"), {}, 1,
       "A.HTM: reference \"b.htm#x\" leads to no entry", 2, true},
      {"picture of no entry", set("sub/c.htm", "<img src=\"pic.png\">"), {}, 1,
       "SUB/C.HTM: reference \"pic.png\" leads to no entry", 2, true},
      {"style sheet picture of no entry", set("style.css", "p { background: url('gone.png') }"), {}, 1,
       "STYLE.CSS: reference \"gone.png\" leads to no entry"},
      {"style sheet import of no entry", set("style.css", "@import \"gone.css\";"), {}, 1,
       "STYLE.CSS: reference \"gone.css\" leads to no entry"},
      {"style element picture of no entry", set("sub/d.htm", "<style>b { background: url(x.png) }</style>"), {}, 1,
       "SUB/D.HTM: reference \"x.png\" leads to no entry", 2, true},
      {"link out of the book", set("a.htm", "<a href=\"../../x.htm\">x</a>"), {}, 1,
       "A.HTM: reference \"../../x.htm\" leads out of the book", 2, true},
      {"broken markup still parsed", set("a.htm", "<p><a href=\"b.htm\"><b>unclosed <i>tags"), {}, 1,
       "A.HTM: reference \"b.htm\" leads to no entry", 2, true},
      {"name climbing out of the folder", [](Entries&) {}, {archive::RawEntry("../ESCAPE.HTM", data)}, 1,
       "../ESCAPE.HTM: folder mode will not write this name: it climbs out of the folder"},
      {"absolute name", [](Entries&) {}, {archive::RawEntry("/ABS.HTM", data)}, 1,
       "/ABS.HTM: folder mode will not write this name: it is an absolute path"},
      {"name with a drive", [](Entries&) {}, {archive::RawEntry("C:X.HTM", data)}, 1,
       "C:X.HTM: folder mode will not write this name: it begins with a drive"},
      {"file named like a folder", set("sub", "x"), {}, 1,
       "SUB: folder mode cannot write it: SUB/C.HTM needs a folder of the same name"},
      {"lower-case name", [](Entries&) {}, {archive::RawEntry("low.htm", data)}, 1,
       "Entry \"low.htm\": stored with lower-case letters"},
      {"bad colour", set("XSE1.MOXE", "[cSettings]\r\nDATA=1\r\nhome=index.htm\r\n[cTool]\r\nbgColor=blue"), {}, 1,
       "XSE1.MOXE: [cTool] bgColor = blue: the reader stops its start-up with \"'blue' is not a valid integer value\""},
      {"splash time that is no number", set("XSEI.MOXE", "2s"), {}, 1,
       "XSEI.MOXE: the splash time \"2s\" is not a number"},
      {"width that is no number: a warning",
       set("XSE1.MOXE", "[cSettings]\r\nDATA=1\r\nhome=index.htm\r\n[cEve]\r\nwidth=12px"), {}, 0,
       "XSE1.MOXE: warning: [cEve] width = 12px: not a number, so the reader uses 640"},
      {"misspelt key: a warning", set("XSE1.MOXE", "[cSettings]\r\nDATA=1\r\nhome=index.htm\r\n[CINFO]\r\ntitel=T"), {},
       0, "XSE1.MOXE: warning: key titel of [CINFO] is not read by the reader"},
      {"section never read: a warning", set("XSE1.MOXE", "[cSettings]\r\nDATA=1\r\nhome=index.htm\r\n[cToolbar]\r\nBL1=x"),
       {}, 0, "XSE1.MOXE: warning: section [cToolbar] is not read by the reader"},
      {"no settings: a warning", [](Entries& e) { e.erase("XSE1.MOXE"); }, {}, 0, "warning: no settings (XSE1.MOXE)"},
      // The reader's own picture limits: refused before a pixel is decoded.
      {"logo wider than the reader takes", set("LOGO.MOXE", BitmapDeclaring(16385, 1)), {}, 1,
       "LOGO.MOXE: the reader refuses this picture with \"Bitmap image is not valid.\""},
      {"splash of more pixels than the reader takes", set("XSE0.MOXE", BitmapDeclaring(16384, 4097)), {}, 1,
       "XSE0.MOXE: the reader refuses this picture with \"Bitmap image is not valid.\""},
      {"glyph that is no bitmap", set("B3.MOXE", "GIF89a and more bytes after it"), {}, 1,
       "B3.MOXE: the reader refuses this picture with \"Bitmap image is not valid.\""},
      // There is no button 0: the reader never loads its glyph.
      {"glyph of no button", set("B0.MOXE", "GIF89a and more bytes after it"), {}, 0, "11 entries, sound", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the HTML parser the fault in the page would go unseen and the book would pass as
    // sound, so the case cannot hold.
    if (c.inPage && !kToolReadsHtml) continue;
    // A fresh copy for each case keeps one fault from carrying over into the next.
    Entries entries = SoundBook();
    c.change(entries);
    const std::string book = Book(entries, c.raw);
    const ProcessResult result = Pack({"check", book});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    // Findings are expected on standard output, each behind the path of the book. The summary has
    // the same prefix, so the sound cases can use the same comparison.
    EXPECT_THAT(result.out, HasSubstr(book + ": " + c.line)) << result.out;
    EXPECT_EQ(SplitLines(result.out).size(), c.lines) << result.out;
  }
}

TEST_F(PackCheckTest, AFileWithoutAnArchiveIsNotABook) {
  // The marker text by itself must not be enough to take a file for a book.
  WriteFile(m_dir / "notes.txt", "just some text #1!# with the marker text in it");
  // The bare reader program is the other near miss: it is what a book starts with, but no entry
  // follows it.
  for (const std::string& path : {ReaderPath(), m_dir / "notes.txt"}) {
    SCOPED_TRACE(path);
    const ProcessResult result = Pack({"check", path});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr(path + ": not a book"));
    // The refusal goes to standard error, unlike the findings about a book, so standard output has
    // to stay empty.
    EXPECT_EQ(result.out, "");
  }
}

// Control bytes in names would drive the terminal: list and check show them
// as \xNN.
TEST_F(PackCheckTest, ControlBytesInNamesAreShownEscaped) {
  Entries entries = SoundBook();
  // ESC [2J is the terminal sequence that clears the screen. A hex escape in a C++ literal runs on
  // through all following hex digits, so the characters after these ones matter: [ and . end them
  // where intended.
  entries["esc\x1b[2J\x7f.htm"] = "<a href=\"b\x01.htm\">x</a>";
  const std::string book = Book(entries);
  const ProcessResult listed = Pack({"list", book});
  // The line breaks on both sides pin the name to a line of its own. The writer has upper-cased
  // its letters, while the control bytes stay what they were.
  EXPECT_THAT(listed.out, HasSubstr("\nESC\\x1B[2J\\x7F.HTM\n"));
  const ProcessResult checked = Pack({"check", book});
  // The reference is quoted in the page's own small letters, the entry name in capitals. Without
  // the parser the link is not read, and the control bytes in the name alone do not make the book
  // unsound.
  if (kToolReadsHtml) {
    EXPECT_THAT(checked.out, HasSubstr("ESC\\x1B[2J\\x7F.HTM: reference \"b\\x01.htm\" leads to no entry"));
  } else {
    EXPECT_THAT(checked.out, HasSubstr("11 entries, sound"));
  }
  for (const std::string& out : {listed.out, checked.out}) {
    EXPECT_THAT(out, Not(HasSubstr("\x1b"))) << out;
    EXPECT_THAT(out, Not(HasSubstr("\x01")));
  }
}

// build runs the same checks on what it wrote: the book is made, and the
// faults are shown on standard error with the book's name.
TEST_F(PackCheckTest, BuildShowsWhatCheckFinds) {
  // The .MOXE entries are left out of the folder because the settings reach build through its own
  // option.
  for (const auto& [name, content] : SoundBook()) {
    if (name.find(".MOXE") == std::string::npos) WriteFile(m_dir.Path() / "pages" / name, content);
  }
  // Replaces the page just written, so this has to come after the loop. It plants one fault in a
  // page, and the settings below plant another.
  WriteFile(m_dir / "pages/a.htm", "<a href=\"b.htm\">b</a>");
  WriteFile(m_dir / "settings.ini", "[cSettings]\nDATA=1\nhome=index.htm\n[cTool]\ntxColor=reddish\n");
  const std::string book = m_dir / "book";
  const ProcessResult built = Pack({"build", m_dir / "pages", "-o", book, "--reader", ReaderPath(), "--settings",
                                    m_dir / "settings.ini"});
  // Faults in the content do not make build fail: it returns 0 for the same book that check
  // answers with 1.
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const ProcessResult checked = Pack({"check", book});
  EXPECT_EQ(checked.exitCode, 1);
  const std::vector<std::string> found = SplitLines(checked.out);
  // Two findings and the summary, or one finding fewer when pages are not read. Stopping here on a
  // mismatch also protects the end() - 1 below, which needs at least one line.
  ASSERT_EQ(found.size(), kToolReadsHtml ? 3u : 2u) << checked.out;
  if (kToolReadsHtml) {
    EXPECT_THAT(checked.out, HasSubstr(book + ": A.HTM: reference \"b.htm\" leads to no entry"));
  }
  EXPECT_THAT(checked.out, HasSubstr(book + ": XSE1.MOXE: [cTool] txColor = reddish"));
  // The last line of check is its summary, which build does not show; what remains must agree line
  // by line and in the same order.
  EXPECT_EQ(SplitLines(WithoutLeftOutNotes(built.err)), std::vector<std::string>(found.begin(), found.end() - 1));
  EXPECT_EQ(built.out, "");
}

}  // namespace
}  // namespace packtest
