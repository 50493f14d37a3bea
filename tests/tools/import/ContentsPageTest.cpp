// The contents files of EPUBs and help files read into contents lines, and
// the contents page made of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/ContentsPage.h"

namespace {

using ::testing::HasSubstr;

// The lines as "title>target", one level deeper indented by two blanks.
std::string Outline(const std::vector<pack::ContentsLine>& lines, int depth = 0) {
  std::string out;
  for (const pack::ContentsLine& line : lines) {
    // The ">" is written even when the target is empty, so an entry that leads nowhere shows as
    // "Other>" in an expected outline.
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + line.title + ">" + line.target + "\n";
    // The lines below follow their parent at once, before its next sibling, so the text shows
    // order and nesting together.
    out += Outline(line.below, depth + 1);
  }
  return out;
}

// The LI is left open, so a case can put a nested UL inside the item or close it first and put the
// list beside it. Name and local go in unescaped and must hold no quotes or markup.
std::string SitemapItem(const std::string& name, const std::string& local) {
  return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name +
         "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>";
}

struct ContentsCase {
  const char* what;
  // Relative targets are resolved against this file's folder: from OEBPS/nav.xhtml, "../x.xhtml"
  // becomes "x.xhtml". A bare "#here" in toc.htm becomes "toc.htm#here".
  std::string fileName;
  std::string text;
  std::string outline;
};

TEST(ContentsFile, ReadsEachFormInItsOwnOrder) {
  // A path after "::" counts from the root of the help file, so "help.chm::/last.htm" read in
  // help/toc.hhc gives "last.htm", not "help/last.htm". Targets in another help file or on the web
  // come out empty, but their titles stay.
  const ContentsCase cases[] = {
      {"a sitemap with lists inside the items", "help/toc.hhc",
       "<HTML><BODY><UL>" + SitemapItem("Start", "start.htm") + "<UL>" + SitemapItem("Who", "topics\\about.htm#who") +
           "</UL>" + SitemapItem("Last", "help.chm::/last.htm") + SitemapItem("Other", "other.chm::/x.htm") +
           SitemapItem("Scheme", "ms-its:HELP.CHM::/y.htm#z") + "</UL></BODY></HTML>",
       "Start>help/start.htm\n  Who>help/topics/about.htm#who\nLast>last.htm\nOther>\nScheme>y.htm#z\n"},
      {"a sitemap with lists beside the items", "toc.hhc",
       "<UL>" + SitemapItem("B", "b.htm") + "</LI><UL>" + SitemapItem("B1", "b1.htm") + "</LI></UL>" +
           SitemapItem("A", "a%20page.htm") + "</LI><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" "
           "value=\"Heading\"></OBJECT></LI></UL>",
       "B>b.htm\n  B1>b1.htm\nA>a page.htm\nHeading>\n"},
      {"a navigation document: the toc nav, not the landmarks", "OEBPS/nav.xhtml",
       "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
       "xmlns:epub=\"http://www.idpf.org/2007/ops\"><body>"
       "<nav epub:type=\"landmarks\"><ol><li><a href=\"cover.xhtml\">Cover</a></li></ol></nav>"
       "<nav epub:type=\"toc\"><h1>Contents</h1><ol><li><a href=\"Text/one.xhtml\">One <b>bold</b></a>"
       "<ol><li><a href=\"Text/one.xhtml#s1\">Part</a></li></ol></li>"
       "<li><span>Appendices</span><ol><li><a href=\"../x.xhtml\">X</a></li></ol></li></ol></nav></body></html>",
       "One bold>OEBPS/Text/one.xhtml\n  Part>OEBPS/Text/one.xhtml#s1\nAppendices>\n  X>x.xhtml\n"},
      {"an NCX", "OEBPS/toc.ncx",
       "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>"
       "<navPoint id=\"a\"><navLabel><text>Chapter\n 1</text></navLabel><content src=\"c1.xhtml\"/>"
       "<navPoint id=\"b\"><navLabel><text>Section</text></navLabel><content src=\"c1.xhtml#s\"/></navPoint>"
       "</navPoint><navPoint id=\"c\"><navLabel><text>Chapter 2</text></navLabel>"
       "<content src=\"http://example.org/\"/></navPoint></navMap></ncx>",
       "Chapter 1>OEBPS/c1.xhtml\n  Section>OEBPS/c1.xhtml#s\nChapter 2>\n"},
      {"a page of nested lists", "toc.htm",
       "<html><body><p>intro</p><ul><li><a href=\"a.htm\">A</a><ul><li><a href=\"#here\">Here</a></li></ul></li>"
       "</ul></body></html>",
       "A>a.htm\n  Here>toc.htm#here\n"},
      {"nothing to read", "empty.htm", "<html><body><p>no lists</p></body></html>", ""},
  };
  for (const ContentsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument names the help file being read. It is matched without regard to case, as
    // the HELP.CHM item in the first case shows.
    EXPECT_EQ(Outline(pack::ReadContentsFile(c.fileName, c.text, "help.chm")), c.outline);
  }
}

TEST(ContentsPage, NestsTheLinksUnderTheTitleAndLinksTheStyleSheets) {
  std::vector<pack::ContentsLine> contents(2);
  // Targets are held as plain paths, not as URLs: the percent signs here belong to the file's
  // name, so the link needs "%25C3%25B6", and the blank in "a b.htm" needs "%20". The "#" before
  // the fragment stays as it is.
  contents[0] = {"One & <two>", "OEBPS/sch%C3%B6n.htm#s", {{"Deeper", "OEBPS/a b.htm", {}}}};
  // With no target there is nothing to link to, so the title is expected in a span.
  contents[1] = {"Heading", "", {}};
  const std::string page =
      pack::ContentsPageHtml("contents.htm", "The \"Book\"", contents, {"OEBPS/css/book.css"});
  // Each part is looked for on its own, so their order is not checked; the nested list's part also
  // fixes its line breaks and indentation.
  for (const char* part : {"<title>The \"Book\"</title>", "<h1>The \"Book\"</h1>",
                           "<link rel=\"stylesheet\" href=\"OEBPS/css/book.css\">",
                           "<li><a href=\"OEBPS/sch%25C3%25B6n.htm#s\">One &amp; &lt;two&gt;</a>\n    <ul>\n"
                           "      <li><a href=\"OEBPS/a%20b.htm\">Deeper</a></li>\n    </ul>\n  </li>",
                           "<li><span>Heading</span></li>"})
    EXPECT_THAT(page, HasSubstr(part));
  // Two lines at the top and one below the first: nested lines count too.
  EXPECT_EQ(pack::CountLines(contents), 3u);
}

TEST(ContentsPage, TakesAFreeName) {
  EXPECT_EQ(pack::FreeContentsPageName({"a.htm"}), "contents.htm");
  // CONTENTS.HTM takes "contents.htm" because case is ignored, and numbering starts at 2, which is
  // taken as well, so 3 is the first free.
  EXPECT_EQ(pack::FreeContentsPageName({"CONTENTS.HTM", "contents-2.htm"}), "contents-3.htm");
}

}  // namespace
