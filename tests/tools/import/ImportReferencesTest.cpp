// XHTML pages of an imported book get .htm names, and every reference to
// them follows: in pages, style sheets and the page list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pack/ImportCss.h"
#include "pack/ImportMarkup.h"
#include "pack/ImportPaths.h"
#include "pack/ImportRenaming.h"
#include "ChmWalk.h"
#include "pack/PackError.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(ImportCss, RewritesUrlValuesAndImportsOnly) {
  // Returning nullopt leaves a reference as it stands. Only the exact spelling a.xhtml is mapped,
  // so a case whose text changes shows that the scanner found that reference and passed it on
  // without its quotes or blanks.
  const pack::ReferenceRewriter rewrite = [](const std::string& reference) -> std::optional<std::string> {
    if (reference == "a.xhtml") return std::string("a.htm");
    return std::nullopt;
  };
  struct Case {
    const char* css;
    const char* expected;
  };
  // Quotes, blanks and the letter case of URL and @IMPORT must survive, since only the reference
  // itself is replaced. A url( inside a comment, inside a string or at the end of a longer name is
  // no reference. The last case ends within its string: the name is still replaced, and no closing
  // quote or bracket is added.
  const std::vector<Case> cases = {
      {"p{background:url(a.xhtml)}", "p{background:url(a.htm)}"},
      {"p{background:URL( 'a.xhtml' )}", "p{background:URL( 'a.htm' )}"},
      {"p{background:url(\"a.xhtml\")}", "p{background:url(\"a.htm\")}"},
      {"@import \"a.xhtml\";", "@import \"a.htm\";"},
      {"@IMPORT url(a.xhtml) screen;", "@IMPORT url(a.htm) screen;"},
      {"/* url(a.xhtml) */ p{}", "/* url(a.xhtml) */ p{}"},
      {"p:after{content:'url(a.xhtml)'}", "p:after{content:'url(a.xhtml)'}"},
      {"p{background:myurl(a.xhtml)}", "p{background:myurl(a.xhtml)}"},
      {"p{background:url(b.xhtml)}", "p{background:url(b.xhtml)}"},
      {"p{background:url('a.xhtml", "p{background:url('a.htm"},
  };
  for (const Case& c : cases) EXPECT_EQ(pack::RewriteCssReferences(c.css, rewrite), c.expected) << c.css;
}

// A rewritten page keeps its text in its own character set: UTF-8 declared
// with <meta charset> stays UTF-8 bytes, an older declaration its own.
TEST(ImportMarkup, ARewrittenPageKeepsItsCharacterSet) {
  const pack::ReferenceRewriter rewrite = [](const std::string& reference) -> std::optional<std::string> {
    if (reference == "a.xhtml") return std::string("a.htm");
    return std::nullopt;
  };
  struct Case {
    std::string page;
    std::string kept;
  };
  // The bytes tell the character sets apart: \xc3\xb6 is an o with umlaut in UTF-8, while \xf6
  // alone is the same letter in ISO-8859-1 and not valid UTF-8. Had the second page been turned
  // into UTF-8 on the way, the kept text would not match.
  const Case cases[] = {
      {"<html><head><meta charset=\"utf-8\"><title>\xe3\x82\xb7</title></head><body>sch\xc3\xb6n "
       "<a href=\"a.xhtml\">a</a></body></html>",
       "<title>\xe3\x82\xb7</title></head><body>sch\xc3\xb6n <a href=\"a.htm\">a</a>"},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\"></head>"
       "<body>sch\xf6n <a href=\"a.xhtml\">a</a></body></html>",
       "<body>sch\xf6n <a href=\"a.htm\">a</a>"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> rewritten = pack::RewriteHtmlPage(c.page, rewrite);
    // Stops the test here, as the next line would dereference an empty optional.
    ASSERT_TRUE(rewritten);
    EXPECT_THAT(*rewritten, HasSubstr(c.kept));
  }
}

TEST(ImportPaths, NamesThatWouldLeaveTheBookAreRefused) {
  EXPECT_EQ(pack::SafeEntryName("OEBPS/./Text/ch1.xhtml"), "OEBPS/Text/ch1.xhtml");
  // Refused are names that climb above the root, even after first going down (a/../../evil.htm),
  // absolute names, names with an empty segment, and those with nothing left once resolved: a/..
  // cancels itself out.
  for (const char* name : {"../evil.htm", "a/../../evil.htm", "/etc/passwd", "a//b", "", "a/.."})
    EXPECT_EQ(pack::SafeEntryName(name), std::nullopt) << name;
  // A reference is resolved from the folder of the file holding it: T/ch1.htm lies in T, so
  // ../S/s.css climbs to the root and gives S/s.css.
  EXPECT_EQ(pack::ResolveEntryPath("T/ch1.htm", "../S/s.css"), "S/s.css");
  // A leading slash means the root of the book here, although SafeEntryName refuses it in an
  // entry's name.
  EXPECT_EQ(pack::ResolveEntryPath("T/ch1.htm", "/top.htm"), "top.htm");
  EXPECT_EQ(pack::ResolveEntryPath("ch1.htm", "../up.htm"), std::nullopt);
  EXPECT_EQ(pack::RelativePath("topics/b.htm", "pictures/a.gif"), "../pictures/a.gif");
  EXPECT_EQ(pack::RelativePath("topics/b.htm", "topics/deeper/c.htm"), "deeper/c.htm");
  // Only the shared folder a is dropped: from a/b one step up reaches a, hence ../d.htm.
  EXPECT_EQ(pack::RelativePath("a/b/c.htm", "a/d.htm"), "../d.htm");
  // A page's path to itself is its file name, not an empty string.
  EXPECT_EQ(pack::RelativePath("index.htm", "index.htm"), "index.htm");
  for (const char* external : {"http://x/a.xhtml", "mailto:a@b", "//host/a.xhtml", "ms-its:x.chm::/a.htm"})
    EXPECT_TRUE(pack::IsExternalReference(external)) << external;
  // A colon alone does not make a reference external. In ./a:b.htm a slash comes before it, and in
  // 1a:b.htm the part before it starts with a digit, which no URL scheme may.
  for (const char* internal : {"a.xhtml", "Text/a.xhtml", "./a:b.htm", "1a:b.htm"})
    EXPECT_FALSE(pack::IsExternalReference(internal)) << internal;
}

// GoogleTest builds a new fixture for each test, so each one starts from a freshly converted book
// and may change m_files without affecting the others.
class XhtmlRenaming : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries are chosen to collide or to be hard to match: T/clash.xhtml would take the name
    // of the existing T/clash.htm, ch2.XHT differs in case from its entry, and ch%201.xhtml is the
    // escaped form of "ch 1.xhtml".
    m_book.files = {
        {"T/ch1.xhtml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
         "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>One</title>"
         "<link rel=\"stylesheet\" href=\"../S/s.css\"/><script src=\"x.js\"/><script>if (1 &lt; 2 "
         "&amp;&amp; true) {}</script></head>"
         "<body><p id=\"top\">K\xC3\xA4se</p><a href=\"ch2.XHT#s\">two</a><a "
         "href=\"http://example.org/ch2.xht\">out</a>"
         "<a href=\"#top\">up</a><a href=\"ch%201.xhtml?x=1\">blank</a><img src=\"../P/dot.png\"/><a "
         "id=\"end\"/>"
         "<div style=\"background:url(clash.xhtml)\"/></body></html>"},
        {"T/ch2.xht",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Two</title></head><body><h1 "
         "id=\"s\">S</h1></body></html>"},
        {"T/ch 1.xhtml",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><a href=\"ch1.xhtml\">one</a></body></html>"},
        {"T/clash.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>x</body></html>"},
        {"T/clash.htm", "<html><body>already here</body></html>"},
        {"T/plain.htm", "<html><body><a href=\"ch2.xht\">two</a></body></html>"},
        {"T/untouched.htm", "<HTML><body><p>odd <b>markup</p><a href=\"ch2.htm\">x</a>"},
        {"S/s.css", "body { background: url(\"../T/ch2.xht\") }"},
        {"P/dot.png", "\x89PNG"},
    };
    m_book.pageList = {"T/ch1.xhtml", "T/CH2.XHT", "T/plain.htm"};
    // Changes m_book in place, so the files and the page list must both be filled in before it,
    // and m_files copied after it.
    pack::StoreXhtmlPagesAsHtml(m_book);
    for (const auto& file : m_book.files) m_files[file.name] = file.content;
  }

  pack::ImportedBook m_book;
  // Keyed by the names after conversion. Two files given the same name would collapse into one
  // here, and the list of names would come out short. Looking up a missing name with [] adds an
  // empty entry, so the content checks fail rather than crash.
  std::map<std::string, std::string> m_files;
};

TEST_F(XhtmlRenaming, EveryXhtmlPageGetsAnHtmName) {
  std::vector<std::string> names;
  for (const auto& [name, content] : m_files) names.push_back(name);
  // The map yields names in byte order, so "T/ch 1.htm" precedes "T/ch1.htm". Nine files went in
  // and nine names come out; the colliding page gets .htm appended to its full name.
  EXPECT_EQ(names,
            (std::vector<std::string>{"P/dot.png", "S/s.css", "T/ch 1.htm", "T/ch1.htm", "T/ch2.htm",
                                      "T/clash.htm", "T/clash.xhtml.htm", "T/plain.htm", "T/untouched.htm"}));
  EXPECT_EQ(m_files["T/clash.htm"], "<html><body>already here</body></html>");
  // The page list keeps its order, and T/CH2.XHT is matched without regard to case, taking the
  // spelling of the new entry name.
  EXPECT_EQ(m_book.pageList, (std::vector<std::string>{"T/ch1.htm", "T/ch2.htm", "T/plain.htm"}));
}

TEST_F(XhtmlRenaming, ReferencesFollowTheNewNamesAndKeepTheirAnchors) {
  const std::string& page = m_files["T/ch1.htm"];
  // Fragments, queries and the %20 escape stay around the changed name. The link to example.org
  // stays whole although its path ends like a renamed page.
  for (const char* kept :
       {"href=\"../S/s.css\"", "href=\"ch2.htm#s\"", "href=\"http://example.org/ch2.xht\"", "href=\"#top\"",
        "href=\"ch%201.htm?x=1\"", "src=\"../P/dot.png\"", "style=\"background:url(clash.xhtml.htm)\""})
    EXPECT_THAT(page, HasSubstr(kept));
  EXPECT_THAT(m_files["T/ch 1.htm"], HasSubstr("href=\"ch1.htm\""));
  EXPECT_THAT(m_files["T/plain.htm"], HasSubstr("href=\"ch2.htm\""));
  EXPECT_EQ(m_files["S/s.css"], "body { background: url(\"../T/ch2.htm\") }");
}

TEST_F(XhtmlRenaming, PagesAreWrittenAsHtmlAndTheRestKeepTheirBytes) {
  const std::string& page = m_files["T/ch1.htm"];
  // Searching backwards from position 0 can only match at the very start, so this checks a prefix.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  // An HTML parser reads these as the XML parser did: empty elements that
  // HTML does not know as void get their end tag, script text stays raw.
  for (const char* html : {"<meta charset=\"utf-8\">", "<script src=\"x.js\"></script>",
                           "<script>if (1 < 2 && true) {}</script>", "<a id=\"end\"></a>",
                           "<img src=\"../P/dot.png\">", "K\xC3\xA4se"})
    EXPECT_THAT(page, HasSubstr(html));
  EXPECT_THAT(page, Not(HasSubstr("<?xml")));
  // A rewritten HTML page gets no document type it did not have.
  EXPECT_THAT(m_files["T/plain.htm"], Not(HasSubstr("DOCTYPE")));
  // Its only link already reads ch2.htm, so there is nothing to replace, and the unclosed tags
  // must come through unrepaired.
  EXPECT_EQ(m_files["T/untouched.htm"], "<HTML><body><p>odd <b>markup</p><a href=\"ch2.htm\">x</a>");
  EXPECT_EQ(m_files["P/dot.png"], "\x89PNG");
}

// XML syntax that would have a page file sniffed as XHTML goes; what HTML
// keeps the same meaning stays.
TEST(XhtmlToHtml, PagesLoseWhatMakesThemXmlAndKeepTheRest) {
  // Left without its closing bracket so that a case can add attributes before ending the tag.
  const std::string xhtml = "<html xmlns=\"http://www.w3.org/1999/xhtml\"";
  struct Case {
    const char* what;
    std::string page;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The second case looks for xmlns=" with its equals sign, so that the xmlns:epub it must keep
  // does not count. In the last, <debian-live> is never closed, which stops an XML parser; the
  // declaration and namespace must go all the same, with the body's markup kept.
  const std::vector<Case> cases = {
      {"the XHTML namespace", "<?xml version=\"1.0\"?>" + xhtml + "><body>x</body></html>",
       {"<!DOCTYPE html>", "<html><body>x</body></html>"}, {"<?xml", "xmlns"}},
      {"other namespaces", xhtml + " xmlns:epub=\"http://www.idpf.org/2007/ops\"><body epub:type=\"part\">x</body></html>",
       {"xmlns:epub=\"http://www.idpf.org/2007/ops\"", "epub:type=\"part\""}, {"xmlns=\""}},
      {"an entity of the page's own", "<!DOCTYPE html [<!ENTITY who \"Ann\">]>" + xhtml + "><body>by &who;</body></html>",
       {"by Ann"}, {"&who;"}},
      {"a page XML cannot read", "<?xml version='1.0'?>" + xhtml + "><body><p>a <debian-live></p></body></html>",
       {"<!DOCTYPE html>", "<p>a <debian-live>"}, {"<?xml", "http://www.w3.org/1999/xhtml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(pack::IsXmlSyntaxPage(c.page));
    // This rewriter changes no reference, so whatever differs comes from the conversion alone.
    const std::string html = pack::XhtmlPageToHtml(c.page, [](const std::string&) { return std::nullopt; });
    for (const std::string& text : c.present) EXPECT_THAT(html, HasSubstr(text));
    for (const std::string& text : c.absent) EXPECT_THAT(html, Not(HasSubstr(text)));
  }
  EXPECT_FALSE(pack::IsXmlSyntaxPage("<!DOCTYPE html><html><body>x</body></html>"));
}

TEST(XhtmlToHtml, EntitiesStandingForTooMuchTextAreRefused) {
  std::string uses;
  for (int i = 0; i < 20000; ++i) uses += "&e;";
  // The page is only about 61 KB, yet 20,000 uses of 1,000 characters stand for 20,000,000, above
  // the limit of 16 MiB (16,777,216).
  const std::string bomb = "<!DOCTYPE html [<!ENTITY e \"" + std::string(1000, 'x') +
                           "\">]><html xmlns=\"http://www.w3.org/1999/xhtml\"><body>" + uses + "</body></html>";
  try {
    pack::XhtmlPageToHtml(bomb, [](const std::string&) { return std::nullopt; });
    // Reached only if the conversion returns. An exception of another type passes the handler
    // below and fails the test too.
    ADD_FAILURE() << "no refusal";
  } catch (const pack::PackError& error) {
    EXPECT_THAT(error.what(), HasSubstr("its entities stand for more than 16 MiB of text"));
  }
}

}  // namespace

namespace {

// A help file's contents name its pages in several forms; the ones naming
// the help file itself lead to the entry, wherever the contents file lies.
TEST(ChmLocalEntry, NamesThePageOfTheHelpFileItself) {
  struct Case {
    const char* contentsFile;
    const char* local;
    std::optional<std::string> entry;
  };
  // A plain name is resolved from the folder of the contents file, one after :: from the root of
  // the help file. Anchors are dropped, backslashes become slashes, and the help file's name
  // matches in any case, with or without a folder before it. No entry results for another help
  // file, an empty page name or an http address, even one containing help.chm::.
  const std::vector<Case> cases = {
      {"toc.hhc", "page.htm#part", "page.htm"},
      {"help/toc.hhc", "page.htm", "help/page.htm"},
      {"help/toc.hhc", "help.chm::/page.htm", "page.htm"},
      {"help/toc.hhc", "HELP.CHM::/topics/a.htm#x", "topics/a.htm"},
      {"toc.hhc", "help.chm::page.htm", "page.htm"},
      {"toc.hhc", "ms-its:help.chm::/page.htm", "page.htm"},
      {"toc.hhc", "mk:@MSITStore:C:\\docs\\help.chm::\\topics\\a.htm", "topics/a.htm"},
      {"toc.hhc", "ms-its:other.chm::/page.htm", std::nullopt},
      {"toc.hhc", "other.chm::/page.htm", std::nullopt},
      {"toc.hhc", "help.chm::/", std::nullopt},
      {"toc.hhc", "http://example.org/help.chm::/page.htm", std::nullopt},
      {"toc.hhc", "http://example.org/page.htm", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    // The last argument is the help file's own name, which decides whether a prefix before ::
    // means this file or another.
    EXPECT_EQ(pack::chm::LocalEntry(c.contentsFile, c.local, "help.chm"), c.entry);
  }
}

}  // namespace
