// quillbook-pack build, driven as a process and read back with its own
// list, cat and check commands.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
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

// A 1 by 1 pixel, 24-bit Windows bitmap file of the given colour.
std::string OnePixelBitmap(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  // Bitmap headers are little-endian whatever machine runs the test, so the bytes are picked out
  // by shifts: 58 becomes 3A 00 00 00. Building the string from a brace list keeps the zero bytes,
  // which a C string literal would end at.
  const auto le32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  };
  const auto le16 = [](std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  // The file header takes 14 bytes and the info header after it 40, so the pixels start at 54. One
  // padded row of 4 bytes brings the file to 58. Both numbers must change if a header field or the
  // picture's size does.
  std::string bmp = "BM" + le32(58) + le32(0) + le32(54);
  // The info header in order: its own length of 40, width 1, height 1, one plane, 24 bits a pixel,
  // no compression, 4 bytes of pixel data, 2835 pixels per metre each way (about 72 per inch), and
  // no palette.
  bmp += le32(40) + le32(1) + le32(1) + le16(1) + le16(24) + le32(0) + le32(4) + le32(2835) + le32(2835) +
         le32(0) + le32(0);
  // Bitmap rows are padded to a multiple of four bytes, so the three colour bytes, blue first, get
  // one zero after them.
  bmp += std::string{static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red), '\0'};
  return bmp;
}

// Page files of a small book: a name that begins a longer one, a sub-folder,
// mixed case, a blank inside a name, an empty file and binary content that
// holds the archive's own marker texts.
const std::map<std::string, std::string> kPages = {
    {"index.htm", "<html><head><title>Home</title></head><body><a href=\"index.html\">more</a></body></html>"},
    {"index.html", "<html><body>the longer name</body></html>"},
    {"sub/page.htm", "<p>in a sub-folder</p>"},
    {"Notes.TXT", "line one\nline two\n"},
    {"with space.htm", "<p>a blank in the name</p>"},
    {"empty.txt", ""},
    {"pictures/dot.png", std::string("\x89PNG\r\n\x1a\n#1!#\xb6!2!#\0\xff", 19)},
};

// A folder holding the pages above, an output folder and option inputs.
class Workspace {
 public:
  // The out folder starts empty and lies beside pages, so that OutFolder() shows exactly what a
  // build left there, and no output is taken for a page unless a test puts it into pages itself.
  Workspace() {
    for (const auto& [name, content] : kPages) WriteFile(m_dir.Path() / "pages" / name, content);
    fs::create_directories(m_dir.Path() / "out");
  }

  fs::path Root() const { return m_dir.Path(); }
  std::string At(const std::string& name) const { return m_dir / name; }
  std::string Pages() const { return m_dir / "pages"; }
  std::string Book() const { return m_dir / "out/book"; }
  // Tests compare this listing with {"book"} or with nothing at all, which also catches temporary
  // files a build forgot to remove.
  std::vector<std::string> OutFolder() const { return FolderListing(m_dir.Path() / "out"); }
  // name is UTF-8, as the tool reads names.
  void AddPage(const std::string& name, const std::string& content) const {
    // Made from char8_t text, a path is read as UTF-8 on both systems. Made from a plain
    // std::string it would be read in the system's own narrow encoding, which on Windows need not
    // be UTF-8.
    WriteFile(m_dir.Path() / "pages" / fs::path(std::u8string(name.begin(), name.end())), content);
  }
  // Writes an option's file outside the pages folder, so it is not packed as a page as well, and
  // returns its path. It can stand right inside an argument list, because the file is written
  // before the tool starts. The same name used again gives the new content.
  std::string Input(const std::string& name, const std::string& content) const {
    WriteFile(m_dir.Path() / "inputs" / name, content);
    return m_dir / ("inputs/" + name);
  }

  // build with the built reader and any further arguments.
  std::vector<std::string> BuildArgs(const std::vector<std::string>& extra) const {
    // The further arguments go last on purpose: an option without its value, such as a bare
    // --settings, must end the command line, or the tool would take the next argument for the
    // value.
    std::vector<std::string> args = {"build", Pages(), "-o", Book(), "--reader", ReaderPath()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  ProcessResult Build(const std::vector<std::string>& extra = {}) const { return Pack(BuildArgs(extra)); }

  // Reads one entry through the tool's cat command. A failed exit is reported with EXPECT, since
  // ASSERT returns without a value and cannot stand in a function that returns a string; the
  // caller's comparison then still runs.
  std::string Cat(const std::string& name) const {
    const ProcessResult result = Pack({"cat", Book(), name});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
  }

 private:
  testsupport::TempDir m_dir;
};

class PackBuildTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so each test begins with fresh pages and
  // no book.
  Workspace m_ws;
};

TEST_F(PackBuildTest, PagesReadBackInSortedOrderWithTheirBytes) {
  const ProcessResult built = m_ws.Build();
  ASSERT_EQ(built.exitCode, 0) << built.err;

  std::vector<std::string> expected;
  // The map is ordered by the names as written, where "Notes.TXT" comes before "index.htm" because
  // capitals sort first. In upper case INDEX.HTM comes before NOTES.TXT, so the expected list must
  // be sorted again after the change of case.
  for (const auto& [name, content] : kPages) expected.push_back(UpperAscii(name));
  std::sort(expected.begin(), expected.end());
  const ProcessResult listed = Pack({"list", m_ws.Book()});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(SplitLines(listed.out), expected);

  for (const auto& [name, content] : kPages) {
    SCOPED_TRACE(name);
    // An entry is found both by the page's name as written and by its stored upper-case name, so
    // cat must not depend on case.
    EXPECT_EQ(m_ws.Cat(name), content);
    EXPECT_EQ(m_ws.Cat(UpperAscii(name)), content);
  }

  const ProcessResult checked = Pack({"check", m_ws.Book()});
  EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
}

TEST_F(PackBuildTest, BookIsTheReaderFollowedByTheArchiveAndExecutable) {
  const ProcessResult built = m_ws.Build();
  ASSERT_EQ(built.exitCode, 0) << built.err;

  const std::string reader = ReadFile(ReaderPath());
  const std::string book = ReadFile(m_ws.Book());
  ASSERT_GT(book.size(), reader.size());
  EXPECT_EQ(book.compare(0, reader.size(), reader), 0);
  // The archive begins right after the reader's last byte, with no padding between them, and its
  // first four bytes are the opening text.
  EXPECT_EQ(book.compare(reader.size(), 4, "#1!#"), 0);
  EXPECT_EQ(m_ws.OutFolder(), std::vector<std::string>{"book"});
}

TEST_F(PackBuildTest, BookMayBeStartedByEveryone) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows starts any file as a program; files have no mode bits to set";
#endif
  ASSERT_EQ(m_ws.Build().exitCode, 0);
  // The comparison is exact, mode 0755: a missing execute bit fails it, and so does a write bit
  // for the group or others.
  EXPECT_EQ(fs::status(m_ws.Book()).permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
}

// A book still starts as a program and finds its own entries.
TEST_F(PackBuildTest, BookStartsAndReadsItsOwnEntries) {
  const std::string book = m_ws.At("out/book.exe");
  const ProcessResult built = Pack({"build", m_ws.Pages(), "-o", book, "--reader", StandInReaderPath()});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const ProcessResult started = RunProcess(book, {});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  std::string listed = started.out;
  // A program may end its lines with CR LF on Windows, so the carriage returns are dropped before
  // the text is compared with the list command's output.
  listed.erase(std::remove(listed.begin(), listed.end(), '\r'), listed.end());
  EXPECT_EQ(listed, Pack({"list", book}).out);
  // Two empty outputs would also be equal; the count shows that the book really found its entries.
  EXPECT_EQ(SplitLines(listed).size(), kPages.size());
}

TEST_F(PackBuildTest, ReaderDefaultsToTheOneInTheBuildTree) {
  // When both paths are the same there is no separate reader for the tool to find by default, and
  // a build without --reader could not be judged.
  if (ReaderPath() == StandInReaderPath()) GTEST_SKIP() << "this build has no reader program";
  const ProcessResult built = Pack({"build", m_ws.Pages(), "-o", m_ws.Book()});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const std::string reader = ReadFile(ReaderPath());
  EXPECT_EQ(ReadFile(m_ws.Book()).compare(0, reader.size(), reader), 0);
}

// Installed, the tool takes the reader beside it, named as programs are
// named on the system.
TEST_F(PackBuildTest, ReaderDefaultsToTheOneBesideTheTool) {
  const fs::path tool = fs::path(PackPath());
  const fs::path installed = m_ws.Root() / "installed";
  fs::create_directories(installed);
  fs::copy_file(tool, installed / tool.filename());
  // The reader's copy takes the tool's own extension, so it is quillbook.exe beside a tool ending
  // in .exe and plain quillbook where programs have no extension.
  fs::copy_file(ReaderPath(), installed / ("quillbook" + tool.extension().string()));
  const ProcessResult built =
      RunProcess((installed / tool.filename()).string(), {"build", m_ws.Pages(), "-o", m_ws.Book()});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  const std::string reader = ReadFile(ReaderPath());
  EXPECT_EQ(ReadFile(m_ws.Book()).compare(0, reader.size(), reader), 0);

  // With its neighbour gone, the copied tool must fail rather than fall back on the reader of the
  // build tree, which still exists.
  fs::remove(installed / ("quillbook" + tool.extension().string()));
  const ProcessResult missing =
      RunProcess((installed / tool.filename()).string(), {"build", m_ws.Pages(), "-o", m_ws.At("other")});
  EXPECT_EQ(missing.exitCode, 1);
  // The tool names the resolved path. The temporary folder may itself be reached through a
  // symbolic link, so the expected text is made canonical too. The message gives the name without
  // an extension on both systems.
  EXPECT_THAT(missing.err, HasSubstr("no reader program found at " + (fs::canonical(installed) / "quillbook").string()));
}

TEST_F(PackBuildTest, RebuildReplacesTheBook) {
  // The older content is no book at all, so the rebuild cannot depend on reading what it replaces.
  WriteFile(m_ws.Book(), "an older book");
  ASSERT_EQ(m_ws.Build().exitCode, 0);
  EXPECT_EQ(m_ws.Cat("index.htm"), kPages.at("index.htm"));
  EXPECT_EQ(m_ws.OutFolder(), std::vector<std::string>{"book"});
}

TEST_F(PackBuildTest, OptionsBecomeTheReadersOwnEntries) {
  const std::string splash = OnePixelBitmap(1, 2, 3);
  const std::string logo = OnePixelBitmap(4, 5, 6);
  const std::string glyph1 = OnePixelBitmap(7, 8, 9);
  const std::string glyph9 = OnePixelBitmap(10, 11, 12);
  const ProcessResult built = m_ws.Build({"--settings", m_ws.Input("settings.ini", "[cSettings]\nhome=index.htm\n"),
                                     "--page-list", m_ws.Input("pages.txt", "index.htm\r\nsub/page.htm"),
                                     "--splash", m_ws.Input("splash.bmp", splash), "--splash-seconds", "2",
                                     "--logo", m_ws.Input("logo.bmp", logo), "--glyph", "1=" + m_ws.Input("b1.bmp", glyph1),
                                     "--glyph", "9=" + m_ws.Input("b9.bmp", glyph9)});
  ASSERT_EQ(built.exitCode, 0) << built.err;

  // Each option has its fixed entry: glyph N goes to BN.MOXE, the splash seconds are stored as the
  // digits given, and pictures that are already bitmaps keep their bytes. The settings gain CR LF
  // line ends, while the page list gets no line end added after its last line.
  const std::map<std::string, std::string> expected = {
      {"XSE1.MOXE", "[cSettings]\r\nhome=index.htm\r\n"},
      {"XSE2.MOXE", "index.htm\r\nsub/page.htm"},
      {"XSE0.MOXE", splash},
      {"XSEI.MOXE", "2"},
      {"LOGO.MOXE", logo},
      {"B1.MOXE", glyph1},
      {"B9.MOXE", glyph9},
  };
  for (const auto& [name, content] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(m_ws.Cat(name), content);
  }
  // Glyph 2 was not given. Asking for it yields nothing, and as Cat() also expects exit code 0, a
  // name that is not in the book is no error for the cat command.
  EXPECT_EQ(m_ws.Cat("B2.MOXE"), "");

  // Every name, internal ones included, comes before the names it begins.
  const std::vector<std::string> names = SplitLines(Pack({"list", m_ws.Book()}).out);
  // Seven pages and seven entries made from options give 14 names, so no option adds an entry
  // beyond those expected.
  EXPECT_EQ(names.size(), kPages.size() + expected.size());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(Pack({"check", m_ws.Book()}).exitCode, 0);
}

TEST_F(PackBuildTest, SettingsAndPageListGetCrLfLineEnds) {
  struct Case {
    const char* what;
    std::string input;
    std::string stored;
  };
  // A CR is put before an LF unless one stands there already. In the mixed case the LF after "b"
  // gets one, the pair after "c" stays, and the LF that follows that pair gets its own, giving
  // "c\r\n\r\nd". A CR without an LF is left alone.
  const Case cases[] = {
      {"LF", "[cInfo]\ntitle=T\n", "[cInfo]\r\ntitle=T\r\n"},
      {"CR LF kept", "[cInfo]\r\ntitle=T\r\n", "[cInfo]\r\ntitle=T\r\n"},
      {"mixed", "a\r\nb\nc\r\n\nd", "a\r\nb\r\nc\r\n\r\nd"},
      {"LF first", "\nx", "\r\nx"},
      {"lone CR kept", "a\rb", "a\rb"},
      {"no line end", "one line", "one line"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same text goes in as settings and as page list, so both must follow one rule. The book
    // is built anew for each case in the same workspace and replaces the one before.
    const ProcessResult built = m_ws.Build({"--settings", m_ws.Input("s.ini", c.input), "--page-list", m_ws.Input("p.txt", c.input)});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(m_ws.Cat("XSE1.MOXE"), c.stored);
    EXPECT_EQ(m_ws.Cat("XSE2.MOXE"), c.stored);
  }
}

TEST_F(PackBuildTest, SymbolicLinksAreSkipped) {
#ifdef _WIN32
  GTEST_SKIP() << "making symbolic links needs a privilege on Windows";
#endif
  // The target lies beside the pages folder, so its content can reach the book only through one of
  // the two links: one to the file itself, one to the folder around it.
  WriteFile(m_ws.Root() / "outside/secret.htm", "not part of the book");
  fs::create_symlink(m_ws.Root() / "outside/secret.htm", m_ws.Root() / "pages/linked.htm");
  fs::create_directory_symlink(m_ws.Root() / "outside", m_ws.Root() / "pages/linked-folder");

  const ProcessResult built = m_ws.Build();
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_THAT(built.err, HasSubstr("skipping symbolic link linked.htm"));
  EXPECT_THAT(built.err, HasSubstr("skipping symbolic link linked-folder"));
  const std::string listed = Pack({"list", m_ws.Book()}).out;
  // Entries are listed in upper case. LINKED would show either link stored under its own name, and
  // SECRET would show that the folder link had been followed.
  EXPECT_THAT(listed, ::testing::Not(HasSubstr("LINKED")));
  EXPECT_THAT(listed, ::testing::Not(HasSubstr("SECRET")));
  EXPECT_EQ(SplitLines(listed).size(), kPages.size());
}

// Every failing build exits 1 (2 for a usage error) with a message and
// leaves the output folder as it was: the older book untouched, no
// temporary file.
TEST(PackBuildFailureTest, FailuresLeaveTheOlderBookAlone) {
  using Args = std::function<std::vector<std::string>(const Workspace&)>;
  struct Case {
    const char* what;
    Args args;
    std::string message;
    // Cases that leave this out expect 1, a build that failed; those where the command line itself
    // is wrong set 2.
    int exitCode = 1;
  };
  const auto withReader = [](std::vector<std::string> extra) -> Args {
    // The list is captured by value, because the returned function is called long after withReader
    // has ended.
    return [extra](const Workspace& ws) { return ws.BuildArgs(extra); };
  };
  const auto withPage = [](std::string name) -> Args {
    return [name](const Workspace& ws) {
      ws.AddPage(name, "x");
      return ws.BuildArgs({});
    };
  };
  const Case cases[] = {
      {"missing reader",
       [](const Workspace& ws) { return std::vector<std::string>{"build", ws.Pages(), "-o", ws.Book(), "--reader", ws.At("no-such-reader")}; },
       MissingFileMessage("no-such-reader")},
      {"reader without the opening text",
       [](const Workspace& ws) { return std::vector<std::string>{"build", ws.Pages(), "-o", ws.Book(), "--reader", ws.Input("plain", "just text")}; },
       "is not a reader program"},
      {"missing settings file",
       [](const Workspace& ws) { return ws.BuildArgs({"--settings", ws.At("nothing.ini")}); },
       MissingFileMessage("nothing.ini")},
      {"settings is a folder",
       [](const Workspace& ws) { return ws.BuildArgs({"--settings", ws.Pages()}); },
       "not a regular file"},
      {"logo that is no bitmap",
       [](const Workspace& ws) { return ws.BuildArgs({"--logo", ws.Input("logo.png", "\x89PNG\r\n\x1a\n.........")}); },
       kToolReadsHtml ? "is not a Windows bitmap file" : "logo.png is a PNG picture"},
      {"bitmap shorter than its file header",
       [](const Workspace& ws) { return ws.BuildArgs({"--splash", ws.Input("short.bmp", "BM1234")}); },
       "is not a Windows bitmap file"},
      {"missing glyph file",
       [](const Workspace& ws) { return ws.BuildArgs({"--glyph", "4=" + ws.At("gone.bmp")}); },
       MissingFileMessage("gone.bmp")},
      // Stored escaped, it would be the name of the other page.
      {"an escaped name that is taken", [](const Workspace& ws) {
         // The sign is the bytes C2 B6 in UTF-8 and is stored as %C2%B6, which is just how the
         // second page is spelt already. Both pages would claim the entry PI%C2%B6.HTM.
         ws.AddPage("pi\xc2\xb6.htm", "x");
         ws.AddPage("pi%C2%B6.htm", "y");
         return ws.BuildArgs({});
       }, "is the name of another page"},
#ifndef _WIN32
      // Windows' folders hold no two names that differ only in case.
      {"names that differ only in case", withPage("SUB/Page.htm"), "would both be stored as the entry SUB/PAGE.HTM"},
#endif
      {"page named like an internal entry", withPage("xse1.moxe"), ".MOXE is kept for the reader's own entries"},
      {"missing source folder",
       [](const Workspace& ws) { return std::vector<std::string>{"build", ws.At("nowhere"), "-o", ws.Book(), "--reader", ReaderPath()}; },
       "not a folder"},
      {"missing option value", withReader({"--settings"}), "option --settings needs a value", 2},
      {"unknown option", withReader({"--frobnicate", "x"}), "unknown option --frobnicate", 2},
      {"splash seconds with a unit", withReader({"--splash-seconds", "2s"}), "--splash-seconds wants whole seconds", 2},
      {"splash seconds with a blank", withReader({"--splash-seconds", " 2"}), "--splash-seconds wants whole seconds", 2},
      {"negative splash seconds", withReader({"--splash-seconds", "-1"}), "--splash-seconds wants whole seconds", 2},
      {"empty splash seconds", withReader({"--splash-seconds", ""}), "--splash-seconds wants whole seconds", 2},
      {"glyph number 0", withReader({"--glyph", "0=g.bmp"}), "--glyph wants N=", 2},
      {"glyph without file", withReader({"--glyph", "3"}), "--glyph wants N=", 2},
      {"glyph given twice", withReader({"--glyph", "3=a.bmp", "--glyph", "3=b.bmp"}), "--glyph 3 given twice", 2},
      {"settings given twice", withReader({"--settings", "a", "--settings", "b"}), "option --settings given twice", 2},
      {"no threads", withReader({"--jobs", "0"}), "--jobs wants a number of threads", 2},
      {"no output",
       [](const Workspace& ws) { return std::vector<std::string>{"build", ws.Pages(), "--reader", ReaderPath()}; },
       "build wants -o BOOK", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Workspace ws;
    // The older book must be there before the tool runs: its unchanged text and the unchanged
    // listing show together that a failing build neither touched the book nor left anything beside
    // it.
    WriteFile(ws.Book(), "an older book");
    const ProcessResult result = Pack(c.args(ws));
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ws.OutFolder(), std::vector<std::string>{"book"});
    EXPECT_EQ(ReadFile(ws.Book()), "an older book");
  }
}

// A book written into its own pages folder is never packed as a page, nor
// are the temporary files of its build.
TEST_F(PackBuildTest, OutputInsideThePagesFolderStaysOutOfTheBook) {
  const std::string inside = m_ws.Pages() + "/book";
  // This is named like the temporary file of a build whose output is called book, so it must be
  // passed over although the present build did not make it.
  WriteFile(m_ws.Pages() + "/.book.tmp-LEFTOVER", "left by a build that was killed");
  // In the first run the folder holds no book yet. The second finds the first one's result there
  // and must still count seven entries, not eight.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const ProcessResult built = Pack({"build", m_ws.Pages(), "-o", inside, "--reader", ReaderPath()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_EQ(SplitLines(Pack({"list", inside}).out).size(), kPages.size());
  }
  // Spelt another way, it is still the same file.
  const ProcessResult again = Pack({"build", m_ws.Pages(), "-o", m_ws.Pages() + "/sub/../book", "--reader", ReaderPath()});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  // The sub folder exists among the pages, so sub/../book leads to the same file. A plain
  // comparison of path texts would miss that and pack the old book as an eighth entry.
  EXPECT_EQ(SplitLines(Pack({"list", inside}).out).size(), kPages.size());
}

// A name the archive cannot hold (the byte 0xB6 is part of the UTF-8 of
// "ö" and "ж", blanks at the ends are trimmed away, marker text) is stored escaped; the
// links to it, the page list and home are rewritten, and the build says so.
TEST_F(PackBuildTest, NamesTheArchiveCannotHoldAreStoredEscaped) {
  struct Case {
    // The name as it stands in the folder, in UTF-8. The stored name is what the list command
    // shows: escaped where needed and upper-cased in its ASCII letters only.
    std::string name;
    std::string stored;
    std::string written;    // a link to it as the author wrote it
    std::string rewritten;  // the link in the book
  };
  // In schön.htm the letter ö is C3 B6, so both its bytes are escaped and the entry is
  // SCH%C3%B6N.HTM. A link is decoded once before the entry is looked up, so the percent signs of
  // the stored name are escaped again: sch%25C3%25B6n.htm. Letters without the byte B6 stay as
  // they are in the entry and are escaped once in the link, as %D1%83 is. The parts after "#" and
  // "?" are kept.
  const Case cases[] = {
      {"sch\xc3\xb6n.htm", "SCH%C3%B6N.HTM", "sch\xc3\xb6n.htm#part", "sch%25C3%25B6n.htm#part"},
      {"\xd0\xb6\xd1\x83\xd0\xba.htm", "%D0%B6\xd1\x83\xd0\xba.HTM", "./\xd0\xb6\xd1\x83\xd0\xba.htm",
       "%25D0%25B6%D1%83%D0%BA.htm"},
      {"pi\xc2\xb6.htm", "PI%C2%B6.HTM", "PI%C2%B6.HTM?x=1", "pi%25C2%25B6.htm?x=1"},
      {" blank.htm", "%20BLANK.HTM", "%20blank.htm", "%2520blank.htm"},
#ifndef _WIN32
      // Windows drops the trailing blanks of a file's name when it is made.
      {"sub/end.htm ", "SUB/END.HTM%20", "sub/end.htm%20", "sub/end.htm%2520"},
#endif
      {"\xd0\xb6/inner.htm", "%D0%B6/INNER.HTM", "/\xd0\xb6/inner.htm", "/%25D0%25B6/inner.htm"},
      // The name's own "#" and "!" would make an entry marker.
      {"a#1!#b.htm", "A%231!%23B.HTM", "a%231!%23b.htm", "a%25231!%2523b.htm"},
  };
  std::string links = "<html><head><link rel=stylesheet href=\"s.css\"></head><body>";
  std::string list;
  for (const Case& c : cases) {
    m_ws.AddPage(c.name, "<p>" + c.name + "</p>");
    links += "<a href=\"" + c.written + "\">x</a>";
    // Lines are added in the order of the cases, which is what lets listed[i] be checked against
    // cases[i] below.
    list += c.name + "\n";
  }
  // The name of this page fits, so its link must come through unchanged among the rewritten ones.
  links += "<a href=\"other.htm\">kept</a></body></html>";
  m_ws.AddPage("links.htm", links);
  m_ws.AddPage("other.htm", "<p>other</p>");
  m_ws.AddPage("\xd0\xb6.png", "picture");
  // The picture is named only in the style sheet, so this shows that url() references are
  // rewritten too, and not just links in HTML.
  m_ws.AddPage("s.css", "body { background: url('\xd0\xb6.png') }");
  const ProcessResult built =
      m_ws.Build({"--page-list", m_ws.Input("pages.txt", list),
                  "--settings", m_ws.Input("book.ini", "[cSettings]\nDATA=11\nhome = sch\xc3\xb6n.htm\n")});
  ASSERT_EQ(built.exitCode, 0) << built.err;

  const std::vector<std::string> entries = SplitLines(Pack({"list", m_ws.Book()}).out);
  const std::vector<std::string> listed = SplitLines(m_ws.Cat("XSE2.MOXE"));
  // The loop below indexes the list by case, so a different length has to stop the test here.
  ASSERT_EQ(listed.size(), std::size(cases));
  const std::string page = m_ws.Cat("links.htm");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_NE(std::find(entries.begin(), entries.end(), c.stored), entries.end());
    EXPECT_EQ(m_ws.Cat(c.stored), "<p>" + c.name + "</p>");
    EXPECT_THAT(built.err, HasSubstr(c.name + " is stored as "));
    // The page list holds the entry's name, escaped once and not twice as in a link, in the
    // author's letter case. Its lines are stored with CR LF and split at the LF, which leaves the
    // CR at the end.
    EXPECT_EQ(UpperAscii(listed[i]), c.stored + "\r");
    // Rewriting links needs the HTML library. The names, the page list and the settings are
    // checked in either kind of build.
    if (kToolReadsHtml) {
      EXPECT_THAT(page, HasSubstr("href=\"" + c.rewritten + "\""));
    }
  }
  // The blank before the equals sign is kept and the one after it goes when the value is replaced.
  // Like the page list, home takes the name escaped once.
  EXPECT_THAT(m_ws.Cat("XSE1.MOXE"), HasSubstr("home =sch%C3%B6n.htm\r\n"));
  if (kToolReadsHtml) {
    EXPECT_THAT(page, HasSubstr("href=\"other.htm\""));
    EXPECT_EQ(m_ws.Cat("s.css"), "body { background: url('%25D0%25B6.png') }");
  }
  const ProcessResult checked = Pack({"check", m_ws.Book()});
  EXPECT_EQ(checked.exitCode, 0) << checked.out;
}

// A folder whose names all fit is built byte for byte as it is: no page is
// rewritten, and nothing is said about names.
TEST_F(PackBuildTest, NamesThatFitAreKeptAndPagesUntouched) {
  // Single quotes, doubled blanks and the stray space in the tag would be lost if the page were
  // parsed and written out again, so equal bytes show that it was copied as it is.
  const std::string page = "<html><body><a href='index.htm'  >odd   spacing</a></body></html>";
  m_ws.AddPage("plain.htm", page);
  const ProcessResult built = m_ws.Build();
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_EQ(m_ws.Cat("plain.htm"), page);
  EXPECT_THAT(built.err, ::testing::Not(HasSubstr("is stored as")));
}

// Paths and names outside ASCII are UTF-8 on both systems: on Windows the
// tool reads its arguments and the folder in UTF-16 and stores the names
// as UTF-8, as Linux does.
TEST_F(PackBuildTest, NamesAndPathsOutsideAsciiAreUtf8) {
  const auto utf8 = [](const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); };
  // The way back from a path to UTF-8 for the command line; path::string() would give the system's
  // narrow encoding instead.
  const auto utf8Text = [](const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  };
  const std::string folder = "pag\xc3\xa9s";                          // pagés
  const std::string page = "\xc3\xa9t\xc3\xa9 \xe2\x82\xac.htm";  // été €.htm
  WriteFile(m_ws.Root() / utf8(folder) / utf8(page), "<p>summer</p>");
  const std::string book = utf8Text(m_ws.Root() / utf8("livr\xc3\xa9"));  // livré
  const ProcessResult built =
      Pack({"build", utf8Text(m_ws.Root() / utf8(folder)), "-o", book, "--reader", ReaderPath()});
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_TRUE(fs::exists(m_ws.Root() / utf8("livr\xc3\xa9")));
  // Only ASCII letters change case: the t becomes T while both é keep their bytes. The cat command
  // below is given the name in lower case and still finds the entry.
  EXPECT_EQ(Pack({"list", book}).out, "\xc3\xa9T\xc3\xa9 \xe2\x82\xac.HTM\n");
  EXPECT_EQ(Pack({"cat", book, page}).out, "<p>summer</p>");
}

// On a terminal a build shows its progress and a summary; otherwise it is
// silent unless something is wrong.
TEST_F(PackBuildTest, ProgressAndSummaryOnlyOnATerminal) {
  const ProcessResult quiet = m_ws.Build({"--settings", m_ws.Input("s.ini", "[cSettings]\nDATA=1\nhome=index.htm\n")});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  // Output and messages are joined, so text on either side fails the test. Notes about libraries
  // this build lacks are taken out first.
  EXPECT_EQ(quiet.out + WithoutLeftOutNotes(quiet.err), "");

#ifdef _WIN32
  GTEST_SKIP() << "no terminal to give the build here: script(1) is Linux's";
#endif
  // script(1) gives the build a terminal of its own.
  std::string command = PackPath();
  // script takes the whole command as one line for a shell, so each argument is quoted to keep a
  // blank in a path from splitting it. The settings file was written by the quiet build above.
  for (const std::string& arg : m_ws.BuildArgs({"--settings", m_ws.At("inputs/s.ini")})) command += " '" + arg + "'";
  // The options suppress script's own messages, pass on the exit code of the build, and name the
  // command. The record it would keep goes to /dev/null; the terminal's text arrives on its
  // standard output.
  const ProcessResult shown = RunProcess("/usr/bin/script", {"-qec", command, "/dev/null"});
  ASSERT_EQ(shown.exitCode, 0) << shown.out;
  // Seven pages and the settings entry make eight.
  EXPECT_THAT(shown.out, HasSubstr("/8 entries, "));
  EXPECT_THAT(shown.out, HasSubstr(" MB"));
  // MatchesRegex must match the whole text, so the first group takes in the progress shown before
  // the summary, line ends included. The terminal turns LF into CR LF, hence the optional CR.
  EXPECT_THAT(shown.out, ::testing::MatchesRegex("(.|\r|\n)*wrote " + m_ws.Book() + ": 8 entries, [0-9.]+ MB in [0-9.]+ s\r?\n"));
}

TEST_F(PackBuildTest, UnreadablePageFails) {
#ifdef _WIN32
  GTEST_SKIP() << "the mode bits that make a file unreadable are Linux's";
#else
  // Mode bits do not hold root back, so the page would be read and the build would succeed.
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
#endif
  WriteFile(m_ws.Root() / "pages/locked.htm", "x");
  fs::permissions(m_ws.Root() / "pages/locked.htm", fs::perms::none);
  const ProcessResult result = m_ws.Build();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("locked.htm: Permission denied"));
  // No book was there before, so the folder must be empty: neither a part of a book nor a
  // temporary file may remain.
  EXPECT_EQ(m_ws.OutFolder(), std::vector<std::string>{});
}

TEST_F(PackBuildTest, OutputFolderThatDoesNotExist) {
  const ProcessResult result =
      Pack({"build", m_ws.Pages(), "-o", m_ws.At("missing/book"), "--reader", ReaderPath()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("cannot create"));
  // The tool does not make the output's folder itself, so a mistyped path leaves nothing behind.
  EXPECT_FALSE(fs::exists(m_ws.Root() / "missing"));
}

// A build without the libraries for HTML, EPUB, CHM and pictures (the
// Windows build) says what it leaves out, and does the rest.
TEST(PackWithoutLibrariesTest, WhatIsLeftOutIsSaid) {
  if (kToolReadsHtml) GTEST_SKIP() << "this build has the libraries; tests/tools/import tests what they do";
  const Workspace ws;
  // The four are index.htm, index.html, sub/page.htm and "with space.htm". A page added to kPages
  // with such a name changes this count.
  const std::string note = "quillbook-pack: " + ws.Book() +
                           ": the links of 4 HTML pages were not checked: reading HTML pages is not available in "
                           "this build\n";
  const ProcessResult built = ws.Build();
  ASSERT_EQ(built.exitCode, 0) << built.err;
  EXPECT_THAT(built.err, HasSubstr(note));
  const ProcessResult checked = Pack({"check", ws.Book()});
  EXPECT_EQ(checked.exitCode, 0) << checked.out;
  // The check command says this note and nothing else, whereas the build's messages need only
  // contain it.
  EXPECT_EQ(checked.err, note);

  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  // Each input is just the opening bytes of its format and some filler, so it must be refused for
  // its kind before anything tries to read it further. One workspace serves all cases here, so the
  // arguments are made at once.
  const Case cases[] = {
      {"EPUB import", {"build", ws.Input("book.epub", std::string("PK\x03\x04rest", 8)), "-o", ws.Book(), "--reader", ReaderPath()},
       "book.epub: importing an EPUB file is not available in this build"},
      {"CHM import", {"build", ws.Input("help.chm", "ITSFrest"), "-o", ws.Book(), "--reader", ReaderPath()},
       "help.chm: importing a compiled HTML help (CHM) file is not available in this build"},
      {"PNG glyph", ws.BuildArgs({"--glyph", "1=" + ws.Input("g.png", "\x89PNG\r\n\x1a\nrest")}),
       "g.png is a PNG picture: converting it into a Windows bitmap is not available in this build"},
      {"JPEG splash", ws.BuildArgs({"--splash", ws.Input("s.jpg", "\xFF\xD8\xFFrest")}),
       "s.jpg is a JPEG picture: converting it into a Windows bitmap is not available in this build"},
  };
  // Kept from the successful build above, to show after each refusal that the book still has the
  // same bytes.
  const std::string book = ReadFile(ws.Book());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult result = Pack(c.args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_EQ(ReadFile(ws.Book()), book);
  }

  for (const char* command : {"build", "check"}) {
    SCOPED_TRACE(command);
    EXPECT_THAT(Pack({"help", command}).out, HasSubstr("This build lacks the libraries"));
  }

  const ProcessResult init = Pack({"init", ws.Pages()});
  EXPECT_EQ(init.exitCode, 0) << init.err;
  EXPECT_THAT(init.err, HasSubstr("the title is the folder's name"));
  // The pages include an index.htm titled Home, but without the HTML library init cannot read it
  // and takes the folder's name, pages. The settings file lies beside the pages folder, not in it.
  EXPECT_THAT(ReadFile(ws.At("settings.ini")), HasSubstr("\ntitle=pages\n"));
}

}  // namespace
}  // namespace packtest
