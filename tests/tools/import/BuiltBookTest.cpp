// Books built by quillbook-pack from an EPUB, a compiled HTML help file and
// pictures in any format: listed, checked and opened on the headless reader.
#include <zip.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <gio/gio.h>

#include <filesystem>
#include <random>
#include <set>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "PackTool.h"
#include "PictureFixtures.h"
#include "ReaderFixture.h"
#include "archive/SimExe.h"
#include "platform/system/CodePage.h"
#include "platform/ui/Bitmap.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using packtest::Pack;
using packtest::ProcessResult;
using packtest::ReaderPath;
using platform::system::WideToAnsi;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A 1 by 1 GIF of one colour.
const std::string kDotGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    35);

// The spine holds five items and the tests count on each: ch1, notes with linear="no", ch2, ch2
// again through #sec, and gone, which the manifest names but no entry supplies. Only ch1 and ch2
// are left as pages to step through. The title's line break and spaces are there to be folded into
// one space.
const std::map<std::string, std::string> kEpubFiles = {
    {"META-INF/container.xml",
     "<?xml version=\"1.0\"?><container version=\"1.0\" "
     "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
     "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" "
     "media-type=\"application/oebps-package+xml\"/></rootfiles></container>"},
    {"OEBPS/content.opf",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
     "version=\"3.0\" unique-identifier=\"id\">"
     "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier "
     "id=\"id\">fixture-1</dc:identifier>"
     "<dc:title>Imported\n  Sky</dc:title><dc:creator>Ann Author</dc:creator></metadata><manifest>"
     "<item id=\"one\" href=\"Text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
     "<item id=\"two\" href=\"Text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/>"
     // A spine item pointing into a page is that page, listed once.
     "<item id=\"two-sec\" href=\"Text/ch2.xhtml#sec\" media-type=\"application/xhtml+xml\"/>"
     "<item id=\"notes\" href=\"Text/notes.xhtml\" media-type=\"application/xhtml+xml\"/>"
     "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>"
     "<item id=\"dot\" href=\"Images/dot.gif\" media-type=\"image/gif\"/>"
     "<item id=\"gone\" href=\"Text/gone.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
     "<spine><itemref idref=\"one\"/><itemref idref=\"notes\" linear=\"no\"/><itemref idref=\"two\"/><itemref idref=\"two-sec\"/>"
     "<itemref idref=\"gone\"/></spine></package>"},
    {"OEBPS/Text/ch1.xhtml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE html><html "
     "xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
     "<title>First chapter</title><link rel=\"stylesheet\" href=\"../Styles/book.css\"/></head><body>"
     "<p>the first chapter's words</p><a href=\"ch2.xhtml#sec\">on</a><img src=\"../Images/dot.gif\" "
     "alt=\"\"/></body></html>"},
    {"OEBPS/Text/ch2.xhtml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html "
     "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Second chapter</title></head>"
     "<body><h1 id=\"sec\">the second chapter's words</h1><a href=\"ch1.xhtml\">back</a></body></html>"},
    {"OEBPS/Text/notes.xhtml",
     "<html "
     "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Notes</title></head><body>notes</body></html>"},
    {"OEBPS/Styles/book.css", "body { background: url(../Images/dot.gif) }"},
    {"OEBPS/Images/dot.gif", kDotGif},
};

// An EPUB made with libzip: "mimetype" first and stored, then the files.
void WriteEpub(const std::string& path, const std::map<std::string, std::string>& files) {
  // ZIP_TRUNCATE empties an archive already at that path, so a test may write book.epub several
  // times with different files and none of the earlier entries stay behind.
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr) << "zip error " << error;
  static const std::string kMimetype = "application/epub+zip";
  // The ASSERT_ macros return from the function they stand in, which must return void; here that
  // is the lambda alone, so WriteEpub itself goes on after a failed entry.
  const auto add = [archive](const std::string& name, const std::string& content) {
    // The last argument 0 leaves the buffer with the caller: libzip keeps the pointer and reads
    // the bytes at zip_close. The content must therefore live until then, as the static mimetype
    // text and the caller's map do; a temporary string would not.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    ASSERT_NE(source, nullptr);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << zip_strerror(archive);
    if (name == "mimetype")
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  };
  // Added apart from the map, which is walked in byte order: capitals sort before small letters,
  // so META-INF and OEBPS would come ahead of "mimetype" if it were one of the map's entries.
  add("mimetype", kMimetype);
  for (const auto& [name, content] : files) add(name, content);
  // The entries are read, compressed and written to disk here, so an error in any of them can
  // surface only at this call.
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// Where the free CHM compiler chmcmd (Debian package fp-utils) is.
std::string ChmCompiler() {
  // Tries the folders in order and answers the first chmcmd this user may execute. An empty answer
  // means there is none, and the tests that need it skip themselves on that.
  for (const char* folder : {"/usr/bin", "/usr/local/bin"}) {
    const std::string path = std::string(folder) + "/chmcmd";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

// Compiles the project file in its folder with chmcmd; the test fails when
// that does.
void CompileChm(const fs::path& folder, const std::string& project, const std::string& option = "") {
  // After the script, "sh" becomes $0, the folder $1, the compiler $2, the option $3 and the
  // project $4. $3 stands unquoted so that an empty option disappears instead of reaching chmcmd
  // as an empty argument; the quoted ones may hold spaces. With exec the exit code is the
  // compiler's own.
  const ProcessResult compiled = packtest::RunProcess(
      "/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" $3 \"$4\"", "sh", folder.string(), ChmCompiler(), option, project});
  // A failure here ends this helper only. Callers wrap the call in ASSERT_NO_FATAL_FAILURE so that
  // their test stops too, instead of going on to build from a help file that was not made.
  ASSERT_EQ(compiled.exitCode, 0) << compiled.out << compiled.err;
}

// The fixture sets several traps at once: more.htm is compiled in but absent from toc.hhc, one
// contents entry names a page that does not exist, and more.htm links to its own help file in two
// spellings, one in capitals, and to a foreign one. The keys are paths below the project folder;
// help.hhp ties them together.
const std::map<std::string, std::string> kChmFiles = {
    {"start.htm",
     "<html><head><title>Welcome</title></head><body><p>the welcome page</p>"
     "<a href=\"topics/about.htm#who\">about</a><img src=\"pictures/dot.gif\"></body></html>"},
    {"topics/more.htm",
     "<html><body><a href=\"ms-its:help.chm::/start.htm#top\">start</a>"
     "<a href=\"mk:@MSITStore:C:\\help\\HELP.CHM::/topics/about.htm\">about</a>"
     "<a href=\"ms-its:other.chm::/start.htm\">elsewhere</a></body></html>"},
    {"topics/about.htm",
     "<html><head><title>About</title></head><body><a name=\"who\">the about page</a></body></html>"},
    {"pictures/dot.gif", kDotGif},
    // Listed first: the contents decide the order, not the names.
    {"toc.hhc",
     "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\"><HTML><BODY><UL>"
     "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Welcome\"><param name=\"Local\" "
     "value=\"start.htm\"></OBJECT>"
     "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Who\"><param name=\"Local\" "
     "value=\"ms-its:help.chm::/topics/about.htm#who\"></OBJECT>"
     "</UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Gone\"><param name=\"Local\" "
     "value=\"gone.htm\"></OBJECT></UL></BODY></HTML>"},
    // A sitemap the project does not name as its contents, found before it.
    {"a-draft.hhc",
     "<HTML><BODY><UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Draft\"><param "
     "name=\"Local\" value=\"topics/more.htm\"></OBJECT></UL></BODY></HTML>"},
    {"help.hhp",
     "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=help.chm\r\nContents file=toc.hhc\r\n"
     "Default topic=start.htm\r\nTitle=Fixture "
     "Help\r\n\r\n[FILES]\r\nstart.htm\r\ntopics/about.htm\r\ntopics/more.htm\r\n"
     "pictures/dot.gif\r\na-draft.hhc\r\n"},
};

// Runs the builder as a separate program and the reader inside the test process. Build writes the
// book file and keeps the builder's output in m_built, Cat and ExpectChecked look into the file
// through the tool, and Open hands its bytes to the headless reader, which Next and Location then
// drive and question.
class BuiltBookTest : public readertest::ReaderTest {
 protected:
  // Writes the sound fixture afresh and answers its path. The file name matters, since the
  // builder's messages start with it.
  std::string Epub() {
    const std::string path = m_dir / "book.epub";
    WriteEpub(path, kEpubFiles);
    return path;
  }

  // Builds with the built reader; the test fails when the build does.
  std::string Build(const std::string& source, const std::vector<std::string>& extra = {}) {
    // Every build of a test goes to this one path, so a second Build replaces the first book.
    // Whatever is needed from the earlier one has to be read before.
    const std::string book = m_dir / "book";
    std::vector<std::string> args = {"build", source, "-o", book, "--reader", ReaderPath()};
    args.insert(args.end(), extra.begin(), extra.end());
    m_built = Pack(args);
    // EXPECT rather than ASSERT, because an ASSERT_ macro cannot leave a function that returns a
    // value; after a failed build the test goes on with the path.
    EXPECT_EQ(m_built.exitCode, 0) << m_built.err;
    return book;
  }

  // Has the tool's own check command judge the finished file; its complaints are added to the
  // failure message.
  void ExpectChecked(const std::string& book) {
    const ProcessResult checked = Pack({"check", book});
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
  }

  // Only the output is answered, byte for byte, so binary entries can be compared too. The exit
  // code is dropped: a failed cat shows itself as content that does not match.
  std::string Cat(const std::string& book, const std::string& name) { return Pack({"cat", book, name}).out; }

  // Opens the book on the headless reader and answers the page it shows.
  void Open(const std::string& book) {
    // The reader takes its book from the image of its own program. Here that program is the test,
    // so the book's bytes must be put in the image's place before the reader is created.
    SimExe::SetSelfImage(ReadFile(book));
    CreateReader();
    Settle();
  }

  // Narrowed so that the string matchers can compare it with plain literals.
  std::string Location() { return WideToAnsi(View().LocationURL()); }

  // Button 2 carries the label Next in the derived settings (BL2); it steps one line forward in
  // the book's page list. Settle lets the navigation finish before the page is looked at.
  void Next() {
    m_form->SpeedButton(2)->Click();
    Settle();
  }

  // What the latest Build printed and returned; the next Build overwrites it.
  ProcessResult m_built;
};

TEST_F(BuiltBookTest, EpubBecomesABookThatOpensAtTheFirstSpinePage) {
  const std::string book = Build(Epub());
  // A spine page that is not in the EPUB is a warning, not a refusal: Build has already required
  // exit code 0.
  EXPECT_THAT(m_built.err,
              HasSubstr("book.epub: the spine names OEBPS/Text/gone.xhtml, which the EPUB does not hold"));
  // The item with a fragment must not be reported as missing, which it would be if "ch2.xhtml#sec"
  // were looked up as a file name with the fragment still on it.
  EXPECT_THAT(m_built.err, Not(HasSubstr("ch2.xhtml#sec")));
  // Entry names are listed in capitals and in sorted order. Pages change from .xhtml to .htm,
  // other files keep their extension, and the two XSE entries are the builder's additions.
  EXPECT_EQ(
      packtest::SplitLines(Pack({"list", book}).out),
      (std::vector<std::string>{"META-INF/CONTAINER.XML", "MIMETYPE", "OEBPS/CONTENT.OPF",
                                "OEBPS/IMAGES/DOT.GIF", "OEBPS/STYLES/BOOK.CSS", "OEBPS/TEXT/CH1.HTM",
                                "OEBPS/TEXT/CH2.HTM", "OEBPS/TEXT/NOTES.HTM", "XSE1.MOXE", "XSE2.MOXE"}));
  ExpectChecked(book);
  const std::string settings = Cat(book, "XSE1.MOXE");
  // Settings derived from the EPUB alone: home is the first spine page under its new name, and
  // "Imported\n  Sky" has become "Imported Sky".
  for (const char* line : {"DATA=11010100100000000001\r\n", "home=OEBPS/Text/ch1.htm\r\n",
                           "title=Imported Sky\r\n", "author=Ann Author\r\n", "BL1=Back\r\n", "BL2=Next\r\n",
                           "BL4=Home\r\n", "BL6=Search\r\n", "BL9=Exit\r\n"})
    EXPECT_THAT(settings, HasSubstr(line));
  // Five spine items give two lines: notes is left out as not linear, ch2.xhtml#sec is the page
  // already listed, and gone does not exist.
  EXPECT_EQ(Cat(book, "XSE2.MOXE"), "OEBPS/Text/ch1.htm\r\nOEBPS/Text/ch2.htm\r\n");

  Open(book);
  EXPECT_EQ(m_app->Title(), "Imported Sky");
  EXPECT_THAT(Location(), EndsWith("/OEBPS/Text/ch1.htm"));
  EXPECT_THAT(View().DocumentBody(), HasSubstr("the first chapter's words"));
  // The link was "ch2.xhtml#sec" in the source: it follows the page to its new name and keeps the
  // fragment.
  EXPECT_THAT(View().DocumentBody(), HasSubstr("href=\"ch2.htm#sec\""));
  // The buttons on screen are exactly those that got a BL label in the derived settings; the other
  // four of the nine stay hidden.
  for (int n : {1, 2, 4, 6, 9}) EXPECT_TRUE(m_form->SpeedButton(n)->Visible()) << n;
  for (int n : {3, 5, 7, 8}) EXPECT_FALSE(m_form->SpeedButton(n)->Visible()) << n;
  // Steps from ch1 straight to ch2, although notes stands between them in the spine.
  Next();
  EXPECT_THAT(View().DocumentBody(), HasSubstr("the second chapter's words"));
}

// One way of serving pages: the features value goes into the settings as DATA, and source is what
// the headless browser must then report for each document it shows.
struct ServingCase {
  const char* what;
  const char* features;
  platform::browser::headless::DocumentSource source;
};

// Lets a failed case print as, say, "folder mode" instead of as the raw bytes of the struct.
void PrintTo(const ServingCase& c, std::ostream* out) { *out << c.what << " mode"; }

// Combines the book helpers with a parameter, so that every TEST_P below runs once for each
// serving mode.
class ImportedBookServing : public BuiltBookTest, public ::testing::WithParamInterface<ServingCase> {};

// The author's own settings and page list replace the derived ones; the
// renamed pages, reached by the page list, open in either serving mode.
TEST_P(ImportedBookServing, AuthorsSettingsAndPageListWin) {
  const std::string settings = m_dir / "settings.ini";
  WriteFile(settings, std::string("[cSettings]\nDATA=") + GetParam().features +
                          "\n[cInfo]\ntitle=The Author's Title\n");
  const std::string pageList = m_dir / "pages.txt";
  // The reverse of the spine's order, and with the names the pages have in the book (.htm), not
  // those in the EPUB. If the derived list were still used, ch1 would open first and the test
  // would fail.
  WriteFile(pageList, "OEBPS/Text/ch2.htm\nOEBPS/Text/ch1.htm\n");
  const std::string book = Build(Epub(), {"--settings", settings, "--page-list", pageList});
  ExpectChecked(book);

  Open(book);
  EXPECT_EQ(m_app->Title(), "The Author's Title");
  // Without this check a book served in the wrong mode would pass, since the page text is the same
  // in both.
  EXPECT_EQ(View().Source(), GetParam().source);
  EXPECT_THAT(View().DocumentBody(), HasSubstr("the second chapter's words"));
  // From ch2, first in the author's list, one step forward leads to ch1.
  Next();
  EXPECT_EQ(View().Source(), GetParam().source);
  EXPECT_THAT(View().DocumentBody(), HasSubstr("the first chapter's words"));
}

// The two feature strings differ in a single digit, the third from the end: with 0 the documents
// are expected from the handler, with 1 from files.
INSTANTIATE_TEST_SUITE_P(Modes, ImportedBookServing,
                         ::testing::Values(ServingCase{"protocol", "11010100100000000001",
                                                       platform::browser::headless::DocumentSource::Handler},
                                           ServingCase{"folder", "11010100100000000101",
                                                       platform::browser::headless::DocumentSource::File}),
                         [](const ::testing::TestParamInfo<ServingCase>& info) {
                           // The case's name becomes part of the test's name, so it must be unique
                           // and hold only letters, digits and underscores.
                           return std::string(info.param.what);
                         });

// The href values of a page, in its order.
std::vector<std::string> Links(const std::string& page) {
  std::vector<std::string> links;
  // Kept in a named variable because sregex_iterator holds a pointer to the expression, which must
  // outlive the whole loop. It matches only small-letter href with double quotes; the captured
  // value keeps its fragment.
  const std::regex href("href=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator(); ++it)
    links.push_back((*it)[1].str());
  return links;
}

// Pages whose names hold the byte 0xB6 ("ö" is C3 B6, "ж" D0 B6 in UTF-8)
// are stored escaped; in either serving mode they open from the links of
// the book's pages, and from a link that spells the author's name.
TEST_P(ImportedBookServing, PagesWhoseNamesTheArchiveCannotHoldOpenFromTheirLinks) {
  // Path() is used here because m_dir / name answers a string, while the pages below are joined as
  // paths.
  const fs::path pages = m_dir.Path() / "pages";
  // Making the path from char8_t text states that the bytes are UTF-8, so the file name does not
  // depend on how the system reads narrow strings.
  const auto utf8 = [](const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); };
  WriteFile(pages / "index.htm",
            "<html><body><a href=\"sch\xc3\xb6n.htm#part\">schoen</a> "
            "<a href=\"\xd0\xb6\xd1\x83\xd0\xba.htm\">beetle</a></body></html>");
  WriteFile(pages / utf8("sch\xc3\xb6n.htm"), "<html><body><p id=\"part\">the schoen page</p></body></html>");
  WriteFile(pages / utf8("\xd0\xb6\xd1\x83\xd0\xba.htm"), "<html><body><p>the beetle page</p></body></html>");
  const std::string settings = m_dir / "settings.ini";
  WriteFile(settings, std::string("[cSettings]\nDATA=") + GetParam().features + "\nhome=index.htm\n");
  const std::string pageList = m_dir / "pages.txt";
  // The author lists the pages by their own names; the builder has to match these to the escaped
  // names it stores.
  WriteFile(pageList, "index.htm\nsch\xc3\xb6n.htm\n\xd0\xb6\xd1\x83\xd0\xba.htm\n");
  const std::string book = Build(pages.string(), {"--settings", settings, "--page-list", pageList});
  // The two bytes of the letter, C3 and B6, each turn into a percent sign and two hex digits in
  // the stored name, and the builder tells the author so.
  EXPECT_THAT(m_built.err, HasSubstr("sch\xc3\xb6n.htm is stored as sch%C3%B6n.htm"));
  ExpectChecked(book);

  Open(book);
  ASSERT_THAT(View().DocumentBody(), HasSubstr("schoen"));
  const std::string index = Location();
  // Everything up to and including the last slash of the index page's address. Both modes have
  // their own kind of address, and taking the prefix from the page on screen lets the same
  // relative links be tried in each.
  const std::string folder = index.substr(0, index.rfind('/') + 1);
  const std::vector<std::string> links = Links(View().DocumentBody());
  // Fatal, because links[0] and links[1] are read next.
  ASSERT_EQ(links.size(), 2u);
  // An address relative to the book's folder, and words found only on the page it must open.
  struct Opened {
    std::string address;
    const char* body;
  };
  // The first two are taken as the builder wrote them into the page. The last two are the author's
  // names with each UTF-8 byte escaped once, the form a script or a hand-written link might use.
  const Opened opened[] = {{links[0], "the schoen page"},
                           {links[1], "the beetle page"},
                           {"sch%C3%B6n.htm", "the schoen page"},
                           {"%D0%B6%D1%83%D0%BA.htm", "the beetle page"}};
  for (const Opened& o : opened) {
    // Every failure inside the round names the address that was tried.
    SCOPED_TRACE(o.address);
    ASSERT_EQ(View().Navigate(platform::system::AnsiToWide(folder + o.address)), platform::browser::kOk);
    Settle();
    EXPECT_EQ(View().Source(), GetParam().source);
    EXPECT_THAT(View().DocumentBody(), HasSubstr(o.body));
  }
  // The page list leads to them too, stepping from the page on screen.
  m_form->SpeedButton(1)->Click();
  // The beetle page was opened last and stands third in the list, so the step back that was just
  // clicked leads to the second line, the schoen page.
  Settle();
  EXPECT_THAT(View().DocumentBody(), HasSubstr("the schoen page"));
  Next();
  EXPECT_THAT(View().DocumentBody(), HasSubstr("the beetle page"));
}

// Debian's live manual (package live-manual-epub): its NCX becomes a
// contents page, first in the page list, that reaches every page of the
// spine.
TEST_F(BuiltBookTest, TheLiveManualGetsAContentsPageThatReachesEveryChapter) {
  const std::string epub = "/usr/share/doc/live-manual/epub/live-manual.en.epub";
  // The manual is not part of the tests; without the package the test counts as skipped, not as
  // failed.
  if (!fs::exists(epub)) GTEST_SKIP() << "needs the Debian package live-manual-epub";
  const std::string book = Build(epub);
  ExpectChecked(book);
  std::vector<std::string> list = packtest::SplitLines(Cat(book, "XSE2.MOXE"));
  // The lines of the page list end in CR LF, and the CR is still on them after the split; it would
  // spoil every comparison below. A line without one stays whole, because substr then gets npos as
  // its length.
  for (std::string& line : list) line = line.substr(0, line.find('\r'));
  // A failure here stops the test before front() and list[1] are read from a list too short for
  // them.
  ASSERT_GT(list.size(), 10u);
  EXPECT_EQ(list.front(), "contents.htm");
  const std::string contents = Cat(book, "contents.htm");
  EXPECT_THAT(contents, HasSubstr("<h1>Live Systems Manual</h1>"));
  EXPECT_THAT(contents, HasSubstr("<link rel=\"stylesheet\" href=\"OEBPS/css/xhtml.css\">"));
  std::set<std::string> reached;
  // The fragment is cut off, so links to many sections of one page count as that one page:
  // "a.htm#x" and "a.htm#y" both put "a.htm" in the set.
  for (const std::string& link : Links(contents)) reached.insert(link.substr(0, link.find('#')));
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_EQ(reached.count(list[i]), 1u) << list[i];

  Open(book);
  EXPECT_THAT(Location(), EndsWith("/contents.htm"));
  Next();
  EXPECT_THAT(Location(), EndsWith("/" + list[1]));
}

TEST_F(BuiltBookTest, ChmBecomesABookInTheOrderOfItsContents) {
  if (ChmCompiler().empty()) GTEST_SKIP() << "needs chmcmd, the CHM compiler of the Debian package fp-utils";
  const fs::path project = m_dir.Path() / "help";
  // WriteFile creates the folders a name asks for, so topics/ and pictures/ appear on the way.
  for (const auto& [name, content] : kChmFiles) WriteFile(project / name, content);
  ASSERT_NO_FATAL_FAILURE(CompileChm(project, "help.hhp"));

  const std::string book = Build((project / "help.chm").string());
  const std::vector<std::string> names = packtest::SplitLines(Pack({"list", book}).out);
  for (const char* name :
       {"START.HTM", "TOPICS/ABOUT.HTM", "PICTURES/DOT.GIF", "TOC.HHC", "XSE1.MOXE", "XSE2.MOXE"})
    EXPECT_THAT(names, ::testing::Contains(name));
  // The format keeps its own tables in entries whose names begin with '#'; they are of no use in a
  // book and must not be carried over.
  for (const std::string& name : names)
    EXPECT_NE(name.front(), '#') << "an internal file of the help format: " << name;
  ExpectChecked(book);
  EXPECT_THAT(Cat(book, "XSE1.MOXE"), HasSubstr("title=Fixture Help\r\n"));
  // The contents page made from the sitemap comes first, the default topic after it.
  EXPECT_EQ(Cat(book, "XSE2.MOXE"), "contents.htm\r\nstart.htm\r\ntopics/about.htm\r\n");
  // The three lines are Welcome, Who and Gone. The message also shows that toc.hhc was chosen, the
  // contents file of the project, and not a-draft.hhc, which holds a single line.
  EXPECT_THAT(m_built.err, HasSubstr("the contents page contents.htm is made from toc.hhc (3 lines)"));
  // The picture holds zero bytes and must come through the compiler, the import and the tool
  // unchanged.
  EXPECT_EQ(Cat(book, "PICTURES/DOT.GIF"), kDotGif);
  // Links through the help file's own name become paths within the book.
  const std::string more = Cat(book, "TOPICS/MORE.HTM");
  // The links are relative to topics/, where the page lies: /start.htm#top becomes
  // ../start.htm#top and /topics/about.htm just about.htm, although that link spelled the help
  // file's name in capitals. The link into another help file stays as it was.
  for (const char* link :
       {"href=\"../start.htm#top\"", "href=\"about.htm\"", "href=\"ms-its:other.chm::/start.htm\""})
    EXPECT_THAT(more, HasSubstr(link));

  Open(book);
  EXPECT_EQ(m_app->Title(), "Fixture Help");
  EXPECT_THAT(Location(), EndsWith("/contents.htm"));
  EXPECT_THAT(View().DocumentBody(), HasSubstr("<h1>Fixture Help</h1>"));
  EXPECT_THAT(View().DocumentBody(),
              HasSubstr("<li><a href=\"start.htm\">Welcome</a>\n    <ul>\n      <li><a "
                        "href=\"topics/about.htm#who\">Who</a></li>"));
  // A page the help file lacks keeps its title, with no link that leads nowhere.
  EXPECT_THAT(View().DocumentBody(), HasSubstr("<li><span>Gone</span></li>"));
  // The page list is contents.htm, start.htm, topics/about.htm, so two steps reach the about page.
  Next();
  EXPECT_THAT(View().DocumentBody(), HasSubstr("the welcome page"));
  Next();
  EXPECT_THAT(View().DocumentBody(), HasSubstr("the about page"));
}

// The whole page as the folder-mode reader's file loader would sniff it.
std::string SniffedType(const std::string& name, const std::string& bytes) {
  // GLib weighs the name and the bytes together and answers a newly allocated string, which has to
  // be released with g_free. The null check comes first because a std::string cannot be made from
  // a null pointer.
  gchar* type = g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                     nullptr);
  std::string sniffed = type ? type : "";
  g_free(type);
  // A content type is a MIME type on Linux but not on every system, so it is converted before the
  // comparison; when there is no conversion the guessed type stands.
  gchar* mime = g_content_type_get_mime_type(sniffed.c_str());
  if (mime) sniffed = mime;
  g_free(mime);
  return sniffed;
}

// Debian's live manual in two languages: every page is an XHTML file with
// an XML declaration and the XHTML namespace, and the spine points into
// pages with fragments. Imported, each page is plain HTML, so the page file
// folder mode writes is sniffed as HTML, and the book opens in both modes.
TEST_F(BuiltBookTest, DebiansLiveManualPagesAreHtmlInBothModes) {
  for (const char* language : {"en", "ja"}) {
    SCOPED_TRACE(language);
    const std::string epub = std::string("/usr/share/doc/live-manual/epub/live-manual.") + language + ".epub";
    // Skipping returns from the test function, so a missing file in either language ends the whole
    // test and not just this round.
    if (!fs::exists(epub)) GTEST_SKIP() << "needs the Debian package live-manual-epub";
    const std::string book = Build(epub);
    EXPECT_THAT(m_built.err, ::testing::ContainsRegex("live-manual\\." + std::string(language) +
                                                      "\\.epub: took [0-9]+ pages and [0-9]+ other files?"));
    EXPECT_THAT(m_built.err, Not(HasSubstr("the spine names")));
    ExpectChecked(book);

    std::vector<std::string> pageList = packtest::SplitLines(Cat(book, "XSE2.MOXE"));
    for (std::string& line : pageList)
      if (line.ends_with('\r')) line.pop_back();
    ASSERT_FALSE(pageList.empty());
    // A set drops repeated names, so equal sizes mean that no page is listed twice.
    EXPECT_EQ(std::set<std::string>(pageList.begin(), pageList.end()).size(), pageList.size())
        << "a page pointed into by several spine items is listed once";
    std::size_t pages = 0;
    for (const std::string& name : packtest::SplitLines(Pack({"list", book}).out)) {
      // The contents page is the builder's own, beside the source's folder.
      if (!name.ends_with(".HTM") || name == "CONTENTS.HTM") continue;
      // Counted so that the checks below cannot pass merely because no page was found; the total
      // is tested after the loop.
      ++pages;
      const std::string page = Cat(book, name);
      // Fifteen characters are exactly the length of "<!DOCTYPE HTML>". The comparison is made in
      // capitals because the case of a doctype does not matter.
      EXPECT_EQ(packtest::UpperAscii(page.substr(0, 15)), "<!DOCTYPE HTML>") << name;
      EXPECT_THAT(page, Not(HasSubstr("<?xml"))) << name;
      EXPECT_THAT(page, Not(HasSubstr("http://www.w3.org/1999/xhtml"))) << name;
      EXPECT_THAT(page, HasSubstr("href=\"css/xhtml.css\"")) << name << ": the same style sheet";
      // An XML declaration or the XHTML namespace could make the guess come out as XHTML, and the
      // page would then be read by stricter rules in folder mode.
      EXPECT_EQ(SniffedType(name, page), "text/html") << name;
    }
    EXPECT_GT(pages, 40u);

    using platform::browser::headless::DocumentSource;
    // The book is built again for each mode. The page list read above comes from the build without
    // settings, and the order of pages is expected to be the same.
    for (const auto& [features, source] : {std::pair{"11010100100000000001", DocumentSource::Handler},
                                           std::pair{"11010100100000000101", DocumentSource::File}}) {
      SCOPED_TRACE(features);
      const std::string settings = m_dir / "settings.ini";
      WriteFile(settings, std::string("[cSettings]\nDATA=") + features + "\n");
      const std::string modeBook = Build(epub, {"--settings", settings});
      Open(modeBook);
      EXPECT_EQ(View().Source(), source);
      // The book opens on its contents page, the source's first page after it.
      EXPECT_THAT(packtest::UpperAscii(Location()), EndsWith("/CONTENTS.HTM"));
      Next();
      EXPECT_THAT(packtest::UpperAscii(Location()), EndsWith("/OEBPS/INDEX.HTM"));
      EXPECT_THAT(View().DocumentBody(), HasSubstr("<link rel=\"stylesheet\" href=\"css/xhtml.css\""));
      Next();
      EXPECT_THAT(packtest::UpperAscii(Location()), EndsWith("/" + packtest::UpperAscii(pageList.at(2))));
      // The reader of this round has to go before the next Open creates another one on a different
      // book.
      DestroyReader();
    }
  }
}

// The Free Pascal run-time library's SysUtils reference (Debian's fp-docs),
// more than 1,500 pages, compiled with chmcmd: every page comes in, and the
// builder says how many.
TEST_F(BuiltBookTest, AThousandPageChmImportsWhole) {
  const fs::path docs = "/usr/share/doc/fp-docs/3.2.2/rtl/sysutils";
  if (ChmCompiler().empty() || !fs::exists(docs))
    GTEST_SKIP() << "needs chmcmd (fp-utils) and the Free Pascal manual (fp-docs-3.2.2)";
  const fs::path project = m_dir.Path() / "fp";
  fs::create_directories(project);
  // Links are copied as links. Followed, they would turn into ordinary files that the loop below
  // could no longer tell from this unit's own pages.
  fs::copy(docs, project / "sysutils", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  std::vector<std::string> pages;
  for (const fs::directory_entry& file : fs::directory_iterator(project / "sysutils")) {
    // Debian links pages shared with other units; those units are not here.
    if (file.is_symlink()) {
      fs::remove(file.path());
      continue;
    }
    // The path as the project file and the book name it: relative to the project folder, with a
    // forward slash.
    pages.push_back("sysutils/" + file.path().filename().string());
  }
  // The test is about size, so it fails at once if the installed manual does not supply it.
  ASSERT_GT(pages.size(), 1000u);
  std::string hhp = "[OPTIONS]\r\nCompiled file=fp.chm\r\nContents file=toc.hhc\r\n"
                    "Default topic=sysutils/index.html\r\nTitle=SysUtils\r\n\r\n[FILES]\r\n";
  for (const std::string& page : pages) hhp += page + "\r\n";
  WriteFile(project / "fp.hhp", hhp);
  // The contents name one page out of more than a thousand. All the others must come in because
  // the help file holds them, not because the contents lead to them.
  WriteFile(project / "toc.hhc",
            "<html><body><ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"SysUtils\">"
            "<param name=\"Local\" value=\"sysutils/index.html\"></object></ul></body></html>");
  ASSERT_NO_FATAL_FAILURE(CompileChm(project, "fp.hhp", "--no-html-scan"));

  const std::string book = Build((project / "fp.chm").string());
  // The number must match exactly: one page for each file listed in the project, and toc.hhc as
  // the one other file.
  EXPECT_THAT(m_built.err, HasSubstr("fp.chm: took " + std::to_string(pages.size()) + " pages and 1 other file"));
  const std::vector<std::string> names = packtest::SplitLines(Pack({"list", book}).out);
  const std::set<std::string> held(names.begin(), names.end());
  // The names are compared in capitals, the way the tool lists them.
  for (const std::string& page : pages) EXPECT_TRUE(held.count(packtest::UpperAscii(page))) << page;
}

// Damaged help files once crashed chmlib inside the builder (the small
// files kept here), and so may any mutation of a sound one: the decoding is
// confined, and the builder answers with a refusal naming the file.
TEST_F(BuiltBookTest, DamagedChmsNeverTakeTheBuilderDown) {
  for (const char* kept : {"damaged-1.chm", "damaged-2.chm", "damaged-3.chm"}) {
    SCOPED_TRACE(kept);
    const std::string source = m_dir / kept;
    fs::copy_file(fs::path(QUILLBOOK_IMPORT_DATA) / kept, source);
    // Pack is called directly, since Build would count the expected refusal as a failure.
    const ProcessResult result = Pack({"build", source, "-o", m_dir / "refused", "--reader", ReaderPath()});
    // Exit code 1 is the builder's orderly refusal; a builder brought down by the file would not
    // end with it.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr(source + ": not a valid CHM file ("));
  }

  // Placed after the kept files, so that those are tried even where no compiler is installed.
  if (ChmCompiler().empty()) GTEST_SKIP() << "needs chmcmd, the CHM compiler of the Debian package fp-utils";
  const fs::path project = m_dir.Path() / "help";
  for (const auto& [name, content] : kChmFiles) WriteFile(project / name, content);
  ASSERT_NO_FATAL_FAILURE(CompileChm(project, "help.hhp"));
  const std::string sound = ReadFile(project / "help.chm");
  // A fixed seed makes the same damage in every run, so the round number in a failure message is
  // enough to produce that file again.
  std::mt19937 random(20);
  for (int round = 0; round < 150; ++round) {
    std::string damaged = sound;
    // Changes one to four bytes: random() % 4 gives 0 to 3, plus 1. A byte may be hit twice or get
    // the value it already had, so a round can leave the file sound.
    for (int change = 1 + static_cast<int>(random() % 4); change > 0; --change)
      damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
    const std::string source = m_dir / "help.chm";
    WriteFile(source, damaged);
    const ProcessResult result = Pack({"build", source, "-o", m_dir / "mutated", "--reader", ReaderPath()});
    // Either outcome is right, because not every changed byte makes the file unreadable. The
    // assertion is fatal, so the first bad round is the one reported.
    ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 1) << "round " << round << ": " << result.err;
    if (result.exitCode == 1) {
      // A damaged signature makes it a file of no known kind, refused by its name too.
      EXPECT_THAT(result.err, HasSubstr(source)) << "round " << round;
    }
  }
}

// libzip unpacks in a confined child into a folder beside the book: any
// damage to a sound EPUB ends in a book or a refusal naming the file, and
// the folder goes either way.
TEST_F(BuiltBookTest, DamagedEpubsNeverTakeTheBuilderDown) {
  const std::string source = m_dir / "book.epub";
  WriteEpub(source, kEpubFiles);
  const std::string sound = ReadFile(source);
  std::mt19937 random(20);
  for (int round = 0; round < 100; ++round) {
    std::string damaged = sound;
    // Rounds 0, 10, 20 and so on, ten of the hundred, cut the file short instead of changing
    // bytes. The new length lies between 0 and one below the old, so the file always shrinks and
    // may end up empty.
    if (round % 10 == 0) {
      damaged.resize(random() % damaged.size());
    } else {
      for (int change = 1 + static_cast<int>(random() % 4); change > 0; --change)
        damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
    }
    WriteFile(source, damaged);
    const ProcessResult result = Pack({"build", source, "-o", m_dir / "mutated", "--reader", ReaderPath()});
    ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 1) << "round " << round << ": " << result.err;
    if (result.exitCode == 1) {
      EXPECT_THAT(result.err, HasSubstr(source)) << "round " << round;
    }
    // Looked at after success and refusal alike: the folder the EPUB was unpacked into has to be
    // gone before the next round begins.
    for (const std::string& name : packtest::FolderListing(m_dir.Path()))
      EXPECT_EQ(name.find("unpacked"), std::string::npos) << "round " << round << ": " << name;
  }
}

TEST_F(BuiltBookTest, SourcesThatCannotBeImportedAreRefused) {
  // Each variant is a copy of the sound fixture with one thing broken, so the refusal can be put
  // down to that one thing.
  std::map<std::string, std::string> noContainer = kEpubFiles;
  noContainer.erase("META-INF/container.xml");
  std::map<std::string, std::string> emptySpine = kEpubFiles;
  emptySpine["OEBPS/content.opf"] = "<package><metadata/><manifest/><spine/></package>";
  // notes.xhtml is still in this EPUB, but its linear="no" keeps it from counting as a page of the
  // spine, and gone.xhtml was never there; with ch1 and ch2 erased nothing is left to open.
  std::map<std::string, std::string> pagesMissing = kEpubFiles;
  for (const char* page : {"OEBPS/Text/ch1.xhtml", "OEBPS/Text/ch2.xhtml"}) pagesMissing.erase(page);
  // The added file is in no manifest and on no spine. Its extension alone must be enough for a
  // refusal, because it would collide with the entries the builder itself writes.
  std::map<std::string, std::string> internalName = kEpubFiles;
  internalName["OEBPS/XSE1.MOXE"] = "x";
  struct Case {
    const char* what;
    std::map<std::string, std::string> epub;  // empty: a file of another kind
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a file of another kind",
       {},
       "is neither a folder of pages nor an EPUB or compiled HTML help (CHM) file"},
      {"no container", noContainer, "book.epub: not an EPUB: META-INF/container.xml is missing"},
      {"an empty spine", emptySpine, "book.epub: the spine of OEBPS/content.opf names no page"},
      {"no page of the spine in it", pagesMissing, "book.epub: no page the spine names is in the EPUB"},
      {"a reader's entry name", internalName,
       "OEBPS/XSE1.MOXE: the extension .MOXE is kept for the reader's own entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = m_dir / "book.epub";
    // An empty map stands for a file that is no archive at all, though its name still ends in
    // .epub: the kind is judged by the content.
    if (c.epub.empty())
      WriteFile(source, "just words");
    else
      WriteEpub(source, c.epub);
    const std::string book = m_dir / "refused";
    const ProcessResult result = Pack({"build", source, "-o", book, "--reader", ReaderPath()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    // A refused source must leave no output file behind, not even a partial one.
    EXPECT_FALSE(fs::exists(book));
  }
}

// --glyph, --logo and --splash take PNG, JPEG and GIF files; the reader
// gets bitmaps, and the glyph's transparency reaches the button.
TEST_F(BuiltBookTest, PicturesInAnyFormatReachTheToolbarAndTheSplash) {
  using importtest::kSeeThrough;
  using importtest::Pixel;
  // Each pixel is a colour and its opacity, from 0 for clear to 255 for solid.
  const Pixel clear{0, 0}, red{0xFF0000, 255}, blue{0x0000FF, 255};
  const std::string glyph = m_dir / "glyph.png";
  // Two rows of two pixels, each row clear on the left and coloured on the right, so that swapped
  // rows or columns would show in the drawn button.
  WriteFile(glyph, importtest::SavedPicture(2, 2, {clear, red, clear, blue}, "png"));
  const std::string logo = m_dir / "logo.jpg";
  // JPEG does not keep colours exactly, so only the logo's size, 16 by 8, is compared later; the
  // unequal sides would reveal a swap.
  WriteFile(logo, importtest::SavedPicture(16, 8, std::vector<Pixel>(16 * 8, blue), "jpeg"));
  const std::string splash = m_dir / "splash.gif";
  WriteFile(splash, importtest::CheckerGif());
  WriteFile(m_dir.Path() / "pages/index.htm", "<html><body>home</body></html>");
  const std::string settings = m_dir / "settings.ini";
  WriteFile(settings, "[cSettings]\nDATA=1000000000000001\nhome=index.htm\n");
  // "1=" gives the glyph to button 1, the button whose pixels are read back below.
  const std::string book = Build(m_dir / "pages", {"--settings", settings, "--glyph", "1=" + glyph, "--logo",
                                                   logo, "--splash", splash, "--splash-seconds", "1"});
  ExpectChecked(book);
  // The files of a Windows bitmap begin with the letters BM, whatever format the picture had when
  // it was handed to the builder.
  for (const char* entry : {"B1.MOXE", "LOGO.MOXE", "XSE0.MOXE"})
    EXPECT_EQ(Cat(book, entry).substr(0, 2), "BM") << entry;

  Open(book);
  // The four pixels come back in the order they were given, with the clear ones still see-through
  // after the change to a bitmap.
  EXPECT_EQ(importtest::DrawnPixels(*m_form->SpeedButton(1)),
            (std::vector<std::uint32_t>{kSeeThrough, 0xFF0000, kSeeThrough, 0x0000FF}));
  EXPECT_EQ(m_form->Image1->Picture().Width(), 16);
  EXPECT_EQ(m_form->Image1->Picture().Height(), 8);
  platform::ui::TBitmap splashPicture;
  // Open creates the reader and not the splash window, so the splash picture is taken from its
  // entry and decoded here with the reader's own bitmap class.
  splashPicture.LoadFromBytes(Cat(book, "XSE0.MOXE"));
  EXPECT_EQ(splashPicture.Width(), 2);
  EXPECT_EQ(splashPicture.Height(), 2);
  EXPECT_EQ(splashPicture.PixelColor(0, 0), 0xF0F0F0u);  // the transparent white laid over the face colour
}

}  // namespace
