// The search panel: its layout, opening and closing, find on the page, and
// the all-pages search with its list of hits.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../archive/ReferenceSearch.h"
#include "ReaderFixture.h"
#include "archive/Inflate.h"
#include "archive/ArchiveWriter.h"
#include "archive/SimExe.h"
#include "platform/system/CodePage.h"
#include "reader/ReaderState.h"

namespace readertest {
namespace {

using platform::system::WideToAnsi;

// A book whose pages exercise every rule of the all-pages search, in this
// archive order.
void LoadSearchBook() {
  // The hits are expected in archive order, so the entries are given as a sequence and not as a
  // sorted map. C.TXT has two spaces between its words, which keeps it out of a search for "milky
  // way".
  LoadBookInOrder(
      {// An internal entry is never searched, whatever it holds.
       {"XSE1.MOXE", Settings({"[cSettings]", "DATA=000001", "home=a.htm", "[cInfo]", "title=Milky Book"})},
       {"A.HTM", "<html><head><TITLE>  Stars Above \t</TITLE></head><body><p>The Milky Way</p></body></html>"},
       {"B.HTML", "<html><body>no title here, just the milky way</body></html>"},
       {"C.TXT", "plain text: milky  way, \xC3\x9Cmlaut"},
       // "</title>" before "<title>": an empty title.
       {"D.HTM", "</title> comes first <title>milky"},
       // No "<title>": the title is the text from the seventh byte on.
       {"E.HTM", "abcdefgh</title><a href='secret-word.htm'>x</a>"},
       {"PIC.PNG", "milky way picture"},
       {"F.HTM", "<title>Zebra</title> \xC3\x9Cmlaut"}},
      // An entry in small letters that GetEntry would read as A.HTM: listing
      // it would show the first page twice.
      archive::RawEntry("a.htm", archive::Compress("milky")));
}

// titles and hits run in parallel: the same index names the same page, once as shown in the list
// and once as the entry to open. A page with an empty title still takes a line.
struct SearchCase {
  const char* name;
  std::string query;
  std::vector<std::string> titles;
  std::vector<std::string> hits;
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

class AllPagesSearchTest : public ReaderTest, public ::testing::WithParamInterface<SearchCase> {};

// The click runs the whole search before it returns, so the results are checked without a Settle.
// Button and cursor must be back to their idle state by then.
TEST_P(AllPagesSearchTest, ListsTheMatchingPagesByTitle) {
  const SearchCase& c = GetParam();
  LoadSearchBook();
  auto& form = CreateReader();
  Settle();
  form.Edit1->SetText(c.query);
  form.Button1->Click();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(form.ListBox1->Items(), c.titles);
  EXPECT_EQ(Unit1::ReaderState().searchHits, c.hits);
  EXPECT_EQ(form.Label3->Caption(), std::to_string(c.titles.size()) + " Pages found");
  EXPECT_TRUE(form.Button1->Enabled());
  EXPECT_EQ(m_app->Cursor(), platform::ui::TCursor::crDefault);
}

// PIC.PNG holds "milky way" but appears in no result, as its extension is not a searched one. In
// E.HTM the text before "</title>" is "abcdefgh", and from its seventh byte on that leaves the
// title "gh". The query "  MILKY " also shows that blanks around the query are dropped.
INSTANTIATE_TEST_SUITE_P(
    Search, AllPagesSearchTest,
    ::testing::Values(
        // A to Z fold on both sides; tags are searched as text.
        SearchCase{"CapitalsFindAnyCase",
                   "  MILKY ",
                   {"Stars Above", "B.HTML", "C.TXT", ""},
                   {"A.HTM", "B.HTML", "C.TXT", "D.HTM"}},
        // Two words match only with the same spacing.
        SearchCase{"TwoWords", "milky way", {"Stars Above", "B.HTML"}, {"A.HTM", "B.HTML"}},
        SearchCase{"InsideAnAttribute", "secret-WORD", {"gh"}, {"E.HTM"}},
        // Letters outside A to Z match only in the case typed.
        SearchCase{"OtherLetterAsTyped", "\xC3\x9Cmlaut", {"C.TXT", "Zebra"}, {"C.TXT", "F.HTM"}},
        SearchCase{"OtherLetterOtherCase", "\xC3\xBCmlaut", {}, {}},
        SearchCase{"NoHit", "andromeda", {}, {}}),
    [](const auto& info) { return info.param.name; });

// A first search fills the panel, so that there is something to lose. The second query is empty
// once trimmed and must change neither the lines, the hits nor the status.
TEST_F(ReaderTest, BlankQueryLeavesThePanelAsItWas) {
  LoadSearchBook();
  auto& form = CreateReader();
  Settle();
  form.Edit1->SetText("way");
  form.Button1->Click();
  const auto titles = form.ListBox1->Items();
  ASSERT_FALSE(titles.empty());
  form.Edit1->SetText(" \t ");
  form.Button1->Click();
  EXPECT_EQ(form.ListBox1->Items(), titles);
  EXPECT_EQ(Unit1::ReaderState().searchHits.size(), titles.size());
  EXPECT_EQ(form.Label3->Caption(), std::to_string(titles.size()) + " Pages found");
}

TEST_F(ReaderTest, ScanShowsTheHourglassAndKeepsTheWindowResponsive) {
  LoadSearchBook();
  auto& form = CreateReader();
  Settle();
  // The starting values are the opposite of what is expected during the scan, so a task that fails
  // to record anything cannot pass by chance.
  struct Seen {
    bool ran = false;
    platform::ui::TCursor cursor = platform::ui::TCursor::crDefault;
    std::string status;
    bool buttonEnabled = true;
  } seen;
  // Runs from the scan's message processing.
  Backend().Post([&] {
    seen.ran = true;
    seen.cursor = Backend().CurrentCursor();
    seen.status = form.Label3->Caption();
    seen.buttonEnabled = form.Button1->Enabled();
  });
  form.Edit1->SetText("milky");
  form.Button1->Click();
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.cursor, platform::ui::TCursor::crHourGlass);
  EXPECT_EQ(seen.status, "Searching...");
  EXPECT_FALSE(seen.buttonEnabled);
  // Checked on the back end itself, to show that the cursor really shown was restored as well.
  EXPECT_EQ(Backend().CurrentCursor(), platform::ui::TCursor::crDefault);
  EXPECT_TRUE(form.Button1->Enabled());
}

TEST_F(ReaderTest, EntryThatDoesNotInflateEndsTheScanWithTheHitsSoFar) {
  // The two raw entries follow the finished archive, since the writer compresses what it is given
  // and could not produce the broken data. LATER.HTM is sound and holds the word, so its absence
  // from the list proves that the scan ended at BAD.HTM.
  LoadBookInOrder({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=000001", "[cInfo]", "title=Stars"})},
                   {"GOOD.HTM", "<title>Good</title>comet"}},
                  archive::RawEntry("BAD.HTM", "not zlib data") +
                      archive::RawEntry("LATER.HTM", archive::Compress("comet")));
  auto& form = CreateReader();
  Settle();
  form.Edit1->SetText("comet");
  form.Button1->Click();
  EXPECT_EQ(form.ListBox1->Items(), std::vector<std::string>{"Good"});
  EXPECT_EQ(form.Label3->Caption(), "1 Pages found");
  EXPECT_TRUE(form.Button1->Enabled());
  EXPECT_EQ(Backend().CurrentCursor(), platform::ui::TCursor::crDefault);
  // The failure is reported once, under the book's title from the settings, while the hit found
  // before it stays listed and counted.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Kind, platform::ui::TMsgKind::Error);
  EXPECT_EQ(Boxes()[0].Caption, "Stars");
}

struct KeyCase {
  const char* name;
  char key;
  char left;  // what the text box is left with
  bool searched;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class QueryKeyTest : public ReaderTest, public ::testing::WithParamInterface<KeyCase> {};

// KeyPress returns the character that remains after the handler has run. For Enter this is 0, so
// the text box receives nothing, while other keys pass through unchanged.
TEST_P(QueryKeyTest, EnterSearchesAndIsSwallowed) {
  const KeyCase& c = GetParam();
  LoadSearchBook();
  auto& form = CreateReader();
  Settle();
  form.Edit1->SetText("zebra");
  EXPECT_EQ(form.Edit1->KeyPress(c.key), c.left);
  // Only F.HTM holds "zebra", so a search that ran leaves exactly one line. Without a search the
  // list and the status are still empty.
  EXPECT_EQ(form.ListBox1->Count(), c.searched ? 1 : 0);
  EXPECT_EQ(form.Label3->Caption(), c.searched ? "1 Pages found" : "");
}

// A line feed is not taken for Enter, though both can end a line of text.
INSTANTIATE_TEST_SUITE_P(Search, QueryKeyTest,
                         ::testing::Values(KeyCase{"Enter", 13, 0, true}, KeyCase{"Letter", 'a', 'a', false},
                                           KeyCase{"LineFeed", 10, 10, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ReaderTest, SelectingAHitOpensItsPage) {
  LoadSearchBook();
  auto& form = CreateReader();
  Settle();
  form.Edit1->SetText("way");
  form.Button1->Click();
  // "way" is found in A.HTM, B.HTML and C.TXT in that order, so index 1 is B.HTML. The page has no
  // title and is listed by its name.
  ASSERT_EQ(form.ListBox1->Items().at(1), "B.HTML");
  form.ListBox1->UserSelect(1);
  Settle();
  EXPECT_EQ(WideToAnsi(View().LocationURL()), "http://quillbook/B.HTML");
  EXPECT_EQ(View().DocumentBody(), "<html><body>no title here, just the milky way</body></html>");

  // With no line selected a click does nothing.
  form.ListBox1->UserSelect(-1);
  Settle();
  EXPECT_EQ(WideToAnsi(View().LocationURL()), "http://quillbook/B.HTML");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ReaderTest, ScrollExtentFitsTheWidestTitle) {
  LoadSearchBook();
  auto& form = CreateReader();
  Settle();
  // Before any search the extent is 150, which differs from both results below, so each one must
  // have been set by a search.
  ASSERT_EQ(form.ListBox1->ScrollWidth(), 150);
  form.Edit1->SetText("milky");
  form.Button1->Click();
  const int charWidth = platform::ui::headless::HeadlessBackend::CharWidth(form.ListBox1->Font());
  // "Stars Above" and an "x".
  EXPECT_EQ(form.ListBox1->ScrollWidth(), 12 * charWidth);
  form.Edit1->SetText("andromeda");
  form.Button1->Click();
  // An empty result brings the extent down to 0 and not back to the initial 150, so no scroll
  // range is left over from the wider titles.
  EXPECT_EQ(form.ListBox1->ScrollWidth(), 0);
}

TEST_F(ReaderTest, FindOnThisPageOpensTheBrowsersFindDialog) {
  LoadSearchBook();
  auto& form = CreateReader();
  Settle();
  form.Button2->Click();
  EXPECT_EQ(View().FindDialogsShown(), 1);
}

// Opening places the panel at the left edge, then the splitter, then the browser 7 pixels right of
// the panel's edge. Closing must hide both and return the browser to 0, or a gap would remain.
TEST_F(ReaderTest, SearchButtonOpensThePanelAndXClosesIt) {
  LoadSearchBook();
  auto& form = CreateReader();
  Settle();
  ASSERT_FALSE(form.Panel2->Visible());
  ASSERT_FALSE(form.Splitter1->Visible());
  form.SpeedButton(6)->Click();
  EXPECT_TRUE(form.Panel2->Visible());
  EXPECT_TRUE(form.Splitter1->Visible());
  EXPECT_EQ(form.Panel2->Left(), 0);
  EXPECT_EQ(form.Splitter1->Left(), form.Panel2->Width());
  EXPECT_EQ(form.WebBrowserArea->Left(), form.Panel2->Width() + 7);

  form.Edit1->SetText("zebra");
  form.Button1->Click();
  form.SpeedButton10->Click();
  EXPECT_FALSE(form.Panel2->Visible());
  EXPECT_FALSE(form.Splitter1->Visible());
  EXPECT_EQ(form.WebBrowserArea->Left(), 0);
  // The query, the results and the status survive closing and opening.
  form.SpeedButton(6)->Click();
  EXPECT_EQ(form.Edit1->Text(), "zebra");
  EXPECT_EQ(form.ListBox1->Items(), std::vector<std::string>{"Zebra"});
  EXPECT_EQ(form.Label3->Caption(), "1 Pages found");
}

// The panel starts 185 wide and the controls keep their distance to its right edge when it is
// dragged to 250.
TEST_F(ReaderTest, DraggingTheSplitterRelaysThePanelTop) {
  LoadSearchBook();
  auto& form = CreateReader();
  Settle();
  form.SpeedButton(6)->Click();
  form.Splitter1->MoveTo(250);
  ASSERT_EQ(form.Panel2->Width(), 250);
  EXPECT_EQ(form.Splitter1->Left(), 250);
  // Edit1 stays 21 narrower than the panel: 164 at a width of 185, and 229 at 250. Button1 starts
  // 72 and SpeedButton10 28 left of the edge, which gives 178 and 222.
  EXPECT_EQ(form.Edit1->Width(), 229);
  EXPECT_EQ(form.Button1->Left(), 178);
  EXPECT_EQ(form.SpeedButton10->Left(), 222);
  // The bevels start at 161, three narrower than Edit1, and take its width once the panel has been
  // dragged: 229, not 226.
  for (auto* bevel : {form.Bevel1, form.Bevel2, form.Bevel3}) EXPECT_EQ(bevel->Width(), 229) << bevel->Name();
}

// Where one control stands after the panel has been opened and before the splitter is moved.
struct PlaceCase {
  const char* control;
  int left;
  int top;
  int width;   // -1: not checked
  int height;  // -1: not checked
};

class PanelLayoutTest : public ReaderTest, public ::testing::WithParamInterface<PlaceCase> {};

void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.control; }

// Settle is not needed, since the layout is done by the click itself and does not wait for a page
// to load.
TEST_P(PanelLayoutTest, ControlsStandWhereThePanelPutsThem) {
  const PlaceCase& c = GetParam();
  LoadSearchBook();
  auto& form = CreateReader();
  form.SpeedButton(6)->Click();
  const platform::ui::TControl* control = form.FindControl(c.control);
  // Must stop the test, because the lines below read through the pointer.
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->Left(), c.left);
  EXPECT_EQ(control->Top(), c.top);
  if (c.width >= 0) {
    EXPECT_EQ(control->Width(), c.width);
  }
  if (c.height >= 0) {
    EXPECT_EQ(control->Height(), c.height);
  }
}

// The labels leave their size unchecked. Panel3 sits inside Panel2 with a margin of 2 on each
// side: 2 + 181 + 2 makes the 185 of Panel2.
INSTANTIATE_TEST_SUITE_P(
    Search, PanelLayoutTest,
    ::testing::Values(PlaceCase{"SpeedButton10", 157, 2, 20, 17}, PlaceCase{"Bevel3", 8, 24, 161, 9},
                      PlaceCase{"Label4", 8, 32, -1, -1}, PlaceCase{"Button2", 8, 56, 105, 17},
                      PlaceCase{"Bevel1", 8, 80, 161, 9}, PlaceCase{"Label1", 8, 88, -1, -1},
                      PlaceCase{"Edit1", 8, 104, 164, 21}, PlaceCase{"Button1", 113, 128, 59, 17},
                      PlaceCase{"Bevel2", 8, 152, 161, 9}, PlaceCase{"Label2", 8, 166, -1, -1},
                      PlaceCase{"Label3", 8, 3, -1, -1}, PlaceCase{"Panel3", 2, 2, 181, 182},
                      PlaceCase{"Panel2", 0, 50, 185, -1}),
    [](const auto& info) { return std::string(info.param.control); });

TEST_F(ReaderTest, AllPagesSearchProcessesMessagesWhileItScans) {
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=000001", "home=A.HTM"})},
            {"A.HTM", "<title>A</title> needle"},
            {"B.HTM", "<title>B</title> needle"}});
  auto& form = CreateReader();
  Settle();
  // Work waiting in the queue runs inside the search, before any hit is
  // listed: the window stays responsive while the book is scanned.
  int hitsWhenRun = -1;
  Backend().Post([&] { hitsWhenRun = static_cast<int>(form.ListBox1->Count()); });
  form.Edit1->SetText("needle");
  form.Button1->Click();
  EXPECT_EQ(hitsWhenRun, 0);
  EXPECT_EQ(form.ListBox1->Items(), (std::vector<std::string>{"A", "B"}));
}


// A close request taken while the walk processes messages ends the walk at
// once: no page after it is searched, the panel returns to its idle state
// and the window loop then ends.
struct CloseCase {
  const char* name;
  // Posted to the queue by the test, so it runs inside the search and not before it.
  std::function<void(Unit1::TForm1&, platform::ui::TApplication&)> request;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class SearchCloseTest : public ReaderTest, public ::testing::WithParamInterface<CloseCase> {};

// All 50 pages hold the word, so a single page searched after the request would add a hit and
// break the count of 0.
TEST_P(SearchCloseTest, CloseRequestDuringTheSearchEndsTheWalkAtOnce) {
  std::map<std::string, std::string> entries = {{"XSE1.MOXE", Settings({"[cSettings]", "DATA=000001"})}};
  for (int i = 0; i < 50; ++i) entries["P" + std::to_string(i) + ".HTM"] = "<title>T</title> needle";
  LoadBook(entries);
  auto& form = CreateReader();
  Settle();
  // Makes sure that the termination seen after the click comes from the request and not from the
  // start of the reader.
  ASSERT_FALSE(m_app->Terminated());
  Backend().Post([&] { GetParam().request(form, *m_app); });
  form.Edit1->SetText("needle");
  form.Button1->Click();
  EXPECT_TRUE(m_app->Terminated());
  EXPECT_EQ(form.ListBox1->Count(), 0);
  EXPECT_TRUE(Unit1::ReaderState().searchHits.empty());
  // The status must not stay at "Searching..." when the walk is cut short: it reports the hits so
  // far, here none.
  EXPECT_EQ(form.Label3->Caption(), "0 Pages found");
  EXPECT_TRUE(form.Button1->Enabled());
  EXPECT_EQ(m_app->Cursor(), platform::ui::TCursor::crDefault);
}

// Closing the window and asking the application to quit are separate routes, and both must end the
// walk in the same way.
INSTANTIATE_TEST_SUITE_P(
    Search, SearchCloseTest,
    ::testing::Values(
        CloseCase{"CloseButton", [](Unit1::TForm1& form, platform::ui::TApplication&) { form.Close(); }},
        CloseCase{"QuitRequest", [](Unit1::TForm1&, platform::ui::TApplication& app) { app.PostQuitMessage(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The all-pages search done the literal way over the same image: the walk
// byte by byte, both lookups from the first byte, zlib, and the title rule
// with its positions counted from 1.
struct ReferenceResult {
  std::vector<std::string> titles;
  std::vector<std::string> hits;
  // Set when an entry does not inflate. The titles and hits gathered before it stay valid.
  std::optional<std::string> error;
};

// Finds the tags in the lowered copy but cuts the title from content, so its capitals survive. The
// offsets agree because folding replaces one byte by one. For "<title>Zebra</title>", p1 is 1 and
// p2 is 13, so 5 bytes are taken from offset 7.
std::string ReferenceTitle(const std::string& name, const std::string& content, const std::string& lowered) {
  const std::size_t open = lowered.find("<title>");
  const std::size_t close = lowered.find("</title>");
  if (close == std::string::npos) return name;
  // Without "<title>", p1 is 0 and the cut starts at offset 6, the seventh byte. For
  // "abcdefgh</title>", p2 is 9 and 2 bytes remain: "gh".
  const long p1 = open == std::string::npos ? 0 : static_cast<long>(open) + 1;
  const long p2 = static_cast<long>(close) + 1;
  // Covers an empty title, where the difference is 0, and a "</title>" that stands before
  // "<title>", where it is negative. The cast to an unsigned length below needs a positive value.
  if (p2 - (p1 + 7) <= 0) return "";
  std::string title = content.substr(static_cast<std::size_t>(p1 + 6), static_cast<std::size_t>(p2 - (p1 + 7)));
  while (!title.empty() && static_cast<unsigned char>(title.front()) <= 32) title.erase(0, 1);
  while (!title.empty() && static_cast<unsigned char>(title.back()) <= 32) title.pop_back();
  return title;
}

// Expects query in small letters already, as only the page text is folded here.
ReferenceResult ReferenceSearch(std::string_view image, const std::string& query) {
  ReferenceResult result;
  for (const std::string& name : archivetest::PlainScanNames(image)) {
    // A backslash or colon after the last dot means that the dot belongs to a folder part, so the
    // name counts as having no extension.
    const std::size_t dot = name.rfind('.');
    const std::string extension =
        dot == std::string::npos || name.find_first_of("\\:", dot) != std::string::npos ? "" : name.substr(dot);
    // The comparison is exact, so a name written as "a.htm" is passed over while "A.HTM" is
    // searched.
    if (extension != ".HTM" && extension != ".HTML" && extension != ".TXT") continue;
    std::string content;
    // An entry that is listed but not found by the lookup keeps empty content. It then matches
    // none of the queries and is skipped without an error.
    if (const auto at = archivetest::PlainLocate(image, archivetest::PlainUpper(name))) {
      try {
        content = SimExe::ZlibInflate(image.substr(at->dataStart, at->dataEnd - at->dataStart));
      } catch (const SimExe::EZDecompressionError& error) {
        result.error = error.what();
        // Leaves the whole walk and not just this entry, as the window does when it reports the
        // failure.
        break;
      }
    }
    std::string lowered = content;
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    if (lowered.find(query) == std::string::npos) continue;
    result.titles.push_back(ReferenceTitle(name, content, lowered));
    result.hits.push_back(name);
  }
  return result;
}

// The walk on its own thread, and with pages searched ahead on helper
// threads: both must give what the literal search gives.
class SearchHelpersTest : public ReaderTest, public ::testing::WithParamInterface<unsigned> {};

// Seeded random books with every oddity the walk and the lookups know: the
// window lists the same titles and hits in the same order and stops at the
// same entry that does not decode as the literal search does.
TEST_P(SearchHelpersTest, AllPagesSearchAgreesWithTheLiteralSearchOnRandomBooks) {
  const std::vector<std::string> queries = {"comet", "STAR", "milky way", "<b>", "\xC3\x9C", "title", "nowhere"};
  // The books must reach both outcomes for the comparison to mean much.
  std::size_t hitsSeen = 0;
  std::size_t errorsSeen = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    LoadBookInOrder({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=000001", "[cInfo]", "title=Random"})}},
                    archivetest::RandomBook(seed, 60));
    auto& form = CreateReader();
    form.SearchHelpers = GetParam();
    Settle();
    const std::string image(SimExe::SelfImage());
    for (const std::string& query : queries) {
      const std::size_t boxesBefore = Boxes().size();
      form.Edit1->SetText(query);
      form.Button1->Click();
      std::string folded = query;
      for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
      const ReferenceResult expected = ReferenceSearch(image, folded);
      const std::string label = "seed " + std::to_string(seed) + ", query " + query;
      hitsSeen += expected.hits.size();
      errorsSeen += expected.error ? 1 : 0;
      EXPECT_EQ(form.ListBox1->Items(), expected.titles) << label;
      EXPECT_EQ(Unit1::ReaderState().searchHits, expected.hits) << label;
      EXPECT_EQ(form.Label3->Caption(), std::to_string(expected.titles.size()) + " Pages found") << label;
      ASSERT_EQ(Boxes().size(), boxesBefore + (expected.error ? 1 : 0)) << label;
      if (expected.error) {
        EXPECT_EQ(Boxes().back().Text, *expected.error + ".") << label;
      }
    }
    DestroyReader();
  }
  EXPECT_GT(hitsSeen, 100u);
  EXPECT_GT(errorsSeen, 10u);
}


// What the window shows when the search has ended.
struct SearchOutcome {
  std::vector<std::string> titles;
  std::vector<std::string> hits;
  std::string status;
  std::vector<std::string> boxes;
  bool operator==(const SearchOutcome&) const = default;
};

// A search started with Enter while another walks the book runs to its end
// inside the first one's message processing; the first then goes on, adding
// its hits to the lists the second left. With a page that does not inflate,
// both end there with an error box.
TEST_P(SearchHelpersTest, NestedSearchStartedWithEnterAsOnTheWalksOwnThread) {
  for (const bool broken : {false, true}) {
    std::vector<std::pair<std::string, std::string>> entries = {
        {"XSE1.MOXE", Settings({"[cSettings]", "DATA=000001", "[cInfo]", "title=Nested"})}};
    std::vector<std::string> comets;
    std::vector<std::string> stars;
    // Pages from the broken one on follow it in the tail.
    std::string tail;
    for (int i = 0; i < 600; ++i) {
      const std::string name = "P" + std::to_string(i) + ".HTM";
      std::string body = "<title>Page " + std::to_string(i) + "</title>";
      if (i % 7 == 0) body += " comet";
      if (i % 11 == 0) body += " star";
      if (broken && i == 400) {
        tail += archive::RawEntry(name, "not zlib data");
      } else if (broken && i > 400) {
        tail += archive::RawEntry(name, archive::Compress(body));
      } else {
        entries.push_back({name, body});
      }
      if (broken && i >= 400) continue;
      if (i % 7 == 0) comets.push_back(name);
      if (i % 11 == 0) stars.push_back(name);
    }
    LoadBookInOrder(entries, tail);
    auto& form = CreateReader();
    form.SearchHelpers = GetParam();
    Settle();
    // Runs at the walk's first turn of message processing.
    Backend().Post([&] {
      form.Edit1->SetText("star");
      form.Edit1->KeyPress(13);
    });
    form.Edit1->SetText("comet");
    form.Button1->Click();
    SearchOutcome seen{form.ListBox1->Items(), Unit1::ReaderState().searchHits, form.Label3->Caption(), {}};
    for (const auto& box : Boxes()) seen.boxes.push_back(box.Text);

    SearchOutcome expected;
    expected.hits = stars;
    expected.hits.insert(expected.hits.end(), comets.begin(), comets.end());
    for (const std::string& hit : expected.hits)
      expected.titles.push_back("Page " + hit.substr(1, hit.size() - 5));
    expected.status = std::to_string(expected.hits.size()) + " Pages found";
    if (broken) expected.boxes.assign(2, Boxes().empty() ? "" : Boxes().front().Text);
    EXPECT_EQ(seen, expected) << (broken ? "with a broken page" : "sound book");
    if (broken) {
      ASSERT_FALSE(Boxes().empty());
      EXPECT_NE(Boxes().front().Text.find("rror"), std::string::npos) << Boxes().front().Text;
    }
    DestroyReader();
  }
}

INSTANTIATE_TEST_SUITE_P(Search, SearchHelpersTest, ::testing::Values(0u, 1u, 3u),
                         [](const auto& info) { return "Helpers" + std::to_string(info.param); });

}  // namespace
}  // namespace readertest
