// The reader window's start-up on books made with the archive writer.
#include <gtest/gtest.h>

#include "ReaderFixture.h"
#include "display/BookNamespace.h"
#include "platform/system/CodePage.h"
#include "reader/ReaderState.h"

namespace readertest {
namespace {

using platform::system::WideToAnsi;
using platform::ui::TBorderStyle;
using platform::ui::TWindowState;

// Narrows the browser's wide address so that it can be compared with plain string literals.
std::string Location(platform::browser::headless::HeadlessWebView& view) { return WideToAnsi(view.LocationURL()); }

// The eve lines go under [cEve]. For a maximised case width and height are not compared, so they
// are left at 0 there.
struct GeometryCase {
  const char* name;
  std::vector<std::string> eve;
  TWindowState state;
  int width;
  int height;
  TBorderStyle border;
  bool maximizeBox;
};

void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

class GeometryTest : public ReaderTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GeometryTest, FollowsMaxWidthHeightAndResize) {
  const GeometryCase& c = GetParam();
  std::vector<std::string> lines{"[cSettings]", "DATA=1", "[cEve]"};
  lines.insert(lines.end(), c.eve.begin(), c.eve.end());
  LoadBook({{"XSE1.MOXE", Settings(lines)}});
  // The screen has to be fixed before the reader is created, since size and position are worked
  // out during creation. A known 1000 by 800 makes the centring below predictable on any machine.
  Backend().SetScreenRect({0, 0, 1000, 800});
  auto& form = CreateReader();

  EXPECT_EQ(form.WindowState(), c.state);
  EXPECT_EQ(form.BorderStyle(), c.border);
  EXPECT_EQ(form.BorderIcons().Maximize, c.maximizeBox);
  EXPECT_TRUE(form.BorderIcons().Minimize);
  // A maximised window takes the whole screen rectangle, whatever width and height the book asks
  // for.
  if (c.state == TWindowState::wsMaximized) {
    EXPECT_EQ(form.Width(), 1000);
    EXPECT_EQ(form.Height(), 800);
  } else {
    EXPECT_EQ(form.Width(), c.width);
    EXPECT_EQ(form.Height(), c.height);
    // The window is centred: the default 640 by 480 gives left (1000 - 640) / 2 = 180 and top (800
    // - 480) / 2 = 160.
    EXPECT_EQ(form.Left(), (1000 - c.width) / 2);
    EXPECT_EQ(form.Top(), (800 - c.height) / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Window, GeometryTest,
    ::testing::Values(
        // No keys: the defaults, a sizeable 640 by 480 window.
        GeometryCase{"Defaults", {}, TWindowState::wsNormal, 640, 480, TBorderStyle::bsSizeable, true},
        GeometryCase{"Sized", {"width=300", "height=200"}, TWindowState::wsNormal, 300, 200,
                     TBorderStyle::bsSizeable, true},
        // Not resizable: a fixed border without maximise box.
        GeometryCase{"Fixed", {"width=500", "height=400", "resize=0"}, TWindowState::wsNormal, 500, 400,
                     TBorderStyle::bsSingle, false},
        // Maximised: width, height and resize have no effect.
        GeometryCase{"Maximised", {"max=1", "width=300", "height=200", "resize=0"}, TWindowState::wsMaximized, 0,
                     0, TBorderStyle::bsSizeable, true}),
    [](const auto& info) { return info.param.name; });

// Caption and application title are held apart because they differ when the title is empty: the
// window keeps its design caption, the application keeps whatever title it had.
struct TitleCase {
  const char* name;
  std::vector<std::string> info;
  std::string caption;
  std::string applicationTitle;
};

void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.name; }

class TitleTest : public ReaderTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, SetsCaptionAndApplicationTitle) {
  const TitleCase& c = GetParam();
  std::vector<std::string> lines{"[cInfo]"};
  lines.insert(lines.end(), c.info.begin(), c.info.end());
  LoadBook({{"XSE1.MOXE", Settings(lines)}});
  auto& form = CreateReader();
  EXPECT_EQ(form.Caption(), c.caption);
  EXPECT_EQ(m_app->Title(), c.applicationTitle);
}

// An absent key and an empty one are different cases: only the absent key gives the default name.
// Trimming comes before the test for empty, so a title of blanks and tabs behaves like "title=".
INSTANTIATE_TEST_SUITE_P(
    Window, TitleTest,
    ::testing::Values(TitleCase{"Absent", {}, "Quillbook1.0", "Quillbook1.0"},
                      // Empty: the design caption stays and so does the title the program set.
                      TitleCase{"Empty", {"title="}, "eBook", ""},
                      TitleCase{"OnlyBlanks", {"title=  \t "}, "eBook", ""},
                      TitleCase{"Trimmed", {"title=  A Book of Stars \t"}, "A Book of Stars", "A Book of Stars"}),
    [](const auto& info) { return info.param.name; });

// The book has a page but no settings entry. The title falls back to its default, and with no
// feature string the start ends before it asks for a page.
TEST_F(ReaderTest, AbsentSettingsGiveTheDefaultTitleAndNoPage) {
  LoadBook({{"INDEX.HTM", "<p>home</p>"}});
  auto& form = CreateReader();
  // Gives a page requested by mistake the chance to arrive, so that the check for no source means
  // something.
  Settle();
  EXPECT_EQ(form.Caption(), "Quillbook1.0");
  EXPECT_EQ(View().Source(), platform::browser::headless::DocumentSource::None);
}

// Entry i of texts belongs to key i + 1 of [search]; button1 is the BL6 caption, which two buttons
// share.
struct SearchTextCase {
  const char* name;
  std::vector<std::string> lines;
  std::array<std::string, 5> texts;  // Label4, Button2, Label1, Label2, SpeedButton10's hint
  std::string button1;
};

void PrintTo(const SearchTextCase& c, std::ostream* out) { *out << c.name; }

class SearchTextTest : public ReaderTest, public ::testing::WithParamInterface<SearchTextCase> {};

TEST_P(SearchTextTest, SetsThePanelTextsAndTheSearchCaption) {
  const SearchTextCase& c = GetParam();
  LoadBook({{"XSE1.MOXE", Settings(c.lines)}});
  auto& form = CreateReader();
  EXPECT_EQ(form.Label4->Caption(), c.texts[0]);
  EXPECT_EQ(form.Button2->Caption(), c.texts[1]);
  EXPECT_EQ(form.Label1->Caption(), c.texts[2]);
  EXPECT_EQ(form.Label2->Caption(), c.texts[3]);
  EXPECT_EQ(form.SpeedButton10->Hint(), c.texts[4]);
  // The button on the search panel and toolbar button 6 both take BL6, so a change to one has to
  // keep the other in step.
  EXPECT_EQ(form.Button1->Caption(), c.button1);
  EXPECT_EQ(form.SpeedButton(6)->Caption(), c.button1);
}

// Each [search] key falls back on its own: with only "2=Go" given, the other four texts keep their
// defaults. BL6 has no default text, so an absent key and an empty one both give an empty caption.
INSTANTIATE_TEST_SUITE_P(
    Window, SearchTextTest,
    ::testing::Values(
        SearchTextCase{"Defaults",
                       {},
                       {"Search current page:", "Search this page", "Search all pages for:", "Search results:", "Close"},
                       ""},
        SearchTextCase{"FromTheBook",
                       {"[cTool]", "BL6=Find", "[search]", "1=Here:", "2=Go", "3=All:", "4=Found:", "5=Shut"},
                       {"Here:", "Go", "All:", "Found:", "Shut"},
                       "Find"},
        // An empty BL6 leaves both search buttons without caption.
        SearchTextCase{"EmptySearchCaption",
                       {"[cTool]", "BL6=", "[search]", "2=Go"},
                       {"Search current page:", "Go", "Search all pages for:", "Search results:", "Close"},
                       ""}),
    [](const auto& info) { return info.param.name; });

// The book has no DATA line, so this also shows that the captions are set before an empty feature
// string ends the start.
TEST_F(ReaderTest, ButtonCaptionsAreSetEvenWhenEmpty) {
  LoadBook({{"XSE1.MOXE", Settings({"[cTool]", "BL1=Back", "BL4=", "BL9=Exit"})}});
  auto& form = CreateReader();
  EXPECT_EQ(form.SpeedButton(1)->Caption(), "Back");
  EXPECT_EQ(form.SpeedButton(4)->Caption(), "");
  EXPECT_EQ(form.SpeedButton(9)->Caption(), "Exit");
}

TEST_F(ReaderTest, EmptyFeatureStringStopsBeforeTheToolbarAndTheStartMessage) {
  // The settings hold a start message and a colour that cannot be read. Either would put up a box
  // if its step ran, so the empty box list proves that the start stopped before both.
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "home=index.htm", "[cEve]", "start=Welcome", "[cTool]",
                                    "bgColor=notacolour"})},
            {"INDEX.HTM", "<p>home</p>"}});
  auto& form = CreateReader();
  Settle();
  EXPECT_TRUE(Boxes().empty());
  // The toolbar buttons become visible only in the step that was skipped, so none of the nine may
  // show.
  for (int n = 1; n <= 9; ++n) EXPECT_FALSE(form.SpeedButton(n)->Visible()) << n;
  EXPECT_TRUE(form.Panel1->Visible());
  EXPECT_EQ(form.Image1->Width(), 200);
  EXPECT_EQ(View().Source(), platform::browser::headless::DocumentSource::None);
  EXPECT_FALSE(NamespaceRegistered());
  EXPECT_FALSE(eProtocol::ServingSwitch());
}

TEST_F(ReaderTest, StartMessageComesAfterTheToolbarAndBeforeTheFirstPage) {
  LoadBook({{"XSE1.MOXE",
             Settings({"[cSettings]", "DATA=1", "home=index.htm", "[cEve]", "start=Welcome aboard", "[cInfo]",
                       "title=Stars"})},
            {"INDEX.HTM", "<p>home</p>"}});
  // The three flags start with the values that fail the checks below, so a message box that never
  // came could not pass unnoticed.
  bool toolbarDone = false;
  bool pageRequested = true;
  bool windowVisible = true;
  // The box is answered inside CreateReader(), the only moment at which this order can be seen.
  // The handler therefore records the state in locals, and the checks follow after creation.
  Backend().SetMessageBoxAnswer([&](const platform::ui::TMessageBoxRequest&) {
    // The window under construction is already the application's main form.
    auto* form = static_cast<Unit1::TForm1*>(m_app->MainForm());
    toolbarDone = form && form->SpeedButton(1)->Visible();
    // A missing view counts as a request, so the test also demands that the browser already exists
    // when the message comes. Busy, or an address already set, would mean that the page had been
    // asked for too early.
    pageRequested = !m_view || m_view->Busy() || !m_view->LocationURL().empty();
    // A missing form counts as visible, and so as a failure, for the same reason.
    windowVisible = !form || form->Visible();
    return platform::ui::TMsgResult::Ok;
  });
  CreateReader();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Welcome aboard");
  EXPECT_EQ(Boxes()[0].Caption, "Stars");
  EXPECT_EQ(Boxes()[0].Buttons, platform::ui::TMsgButtons::Ok);
  EXPECT_TRUE(toolbarDone);
  EXPECT_FALSE(pageRequested);
  EXPECT_FALSE(windowVisible);
  // The first page is loaded only after the message has been answered.
  Settle();
  EXPECT_EQ(View().DocumentBody(), "<p>home</p>");
}

TEST_F(ReaderTest, ProtocolModeServesTheHomeEntryThroughTheHandler) {
  // The home setting and the stored entry differ in case: the handler finds INDEX.HTM for
  // Index.htm, and the location keeps the spelling of the setting.
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=1", "home=Index.htm"})}, {"INDEX.HTM", "<p>home</p>"}});
  CreateReader();
  const auto& state = Unit1::ReaderState();
  // In protocol mode the page prefix and the location prefix are the same fixed address; no folder
  // is involved.
  EXPECT_EQ(state.pageUrlPrefix, u"http://quillbook/");
  EXPECT_EQ(state.locationPrefix, u"http://quillbook/");
  EXPECT_TRUE(NamespaceRegistered());
  // Registering the namespace and switching on serving are separate states, and the handler's page
  // depends on both being set up at the start.
  EXPECT_TRUE(eProtocol::ServingSwitch());
  Settle();
  EXPECT_EQ(Location(View()), "http://quillbook/Index.htm");
  EXPECT_EQ(View().Source(), platform::browser::headless::DocumentSource::Handler);
  EXPECT_EQ(View().DocumentBody(), "<p>home</p>");
}

// The extra entries are added to a common book and hold the page list, XSE2.MOXE, when the case
// has one.
struct ListCase {
  const char* name;
  std::map<std::string, std::string> extra;
  std::string location;
  int listCount;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }

class ListModeTest : public ReaderTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListModeTest, StartsAtTheFirstListLine) {
  const ListCase& c = GetParam();
  // The common book names a home page as well, so that a start at the list's first line can be
  // told from a start at home.
  std::map<std::string, std::string> entries{
      {"XSE1.MOXE", Settings({"[cSettings]", "DATA=00000000000000000001", "home=index.htm"})},
      {"INDEX.HTM", "<p>home</p>"},
      {"SECOND.HTM", "<p>second</p>"}};
  // map::insert leaves existing keys alone, so a case can add entries to the common book but not
  // replace its settings or pages.
  entries.insert(c.extra.begin(), c.extra.end());
  LoadBook(entries);
  auto& form = CreateReader();
  Settle();
  EXPECT_EQ(Location(View()), c.location);
  EXPECT_EQ(Unit1::ReaderState().listCount, c.listCount);
  // The position counts from 0, so the first line is position 0 even when the list has only one
  // line.
  EXPECT_EQ(Unit1::ReaderState().listPosition, 0);
  // Both buttons are enabled from the start in list mode, also with a single line to show.
  EXPECT_TRUE(form.SpeedButton(1)->Enabled());
  EXPECT_TRUE(form.SpeedButton(2)->Enabled());
}

// Empty lines count: the first list splits into second.htm, index.htm, an empty line and
// third.htm, which makes 4. The blank after "second.htm " is kept and turns up in the location. An
// absent list still counts as one line, the empty one.
INSTANTIATE_TEST_SUITE_P(
    Window, ListModeTest,
    ::testing::Values(
        // The first line wins over home; lines are kept exactly as split.
        ListCase{"FirstLine", {{"XSE2.MOXE", "second.htm\r\nindex.htm\r\n\r\nthird.htm"}},
                 "http://quillbook/second.htm", 4},
        ListCase{"UntrimmedFirstLine", {{"XSE2.MOXE", "second.htm \r\nindex.htm"}}, "http://quillbook/second.htm ", 2},
        // No page list: one empty line, so the bare prefix is asked for.
        ListCase{"AbsentList", {}, "http://quillbook/", 1}),
    [](const auto& info) { return info.param.name; });

struct ErrorCase {
  const char* name;
  std::map<std::string, std::string> entries;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

// Starts a book with one broken part and checks both sides: the error is reported in a single box
// and the steps after it did not run, yet the window survives.
class StartErrorTest : public ReaderTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(StartErrorTest, ShowsTheErrorBoxAndOpensNoPage) {
  const ErrorCase& c = GetParam();
  LoadBook(c.entries);
  auto& form = CreateReader();
  // Any page request that slipped through would complete here and show up as a document source.
  Settle();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, c.message);
  EXPECT_EQ(Boxes()[0].Kind, platform::ui::TMsgKind::Error);
  // The box carries the book's title, so the title has to be set before the colours and pictures
  // are read.
  EXPECT_EQ(Boxes()[0].Caption, "Stars");
  EXPECT_EQ(View().Source(), platform::browser::headless::DocumentSource::None);
  EXPECT_FALSE(NamespaceRegistered());
  EXPECT_FALSE(form.Timer1->Enabled());
  // The window is still made and shown.
  EXPECT_TRUE(m_app->HasForm(&form));
  EXPECT_TRUE(form.Visible());
}

// Asks for a home page, a timer interval and a start message, so that the absence of all three
// shows how early the start stopped. It ends with a line break, so a case can append a further
// section directly.
const std::string kErrorSettingsHead = "[cSettings]\r\nDATA=100000000000000110000000001\r\nhome=index.htm\r\n"
                                       "[cNav]\r\ninterval=2\r\n[cEve]\r\nstart=Hello\r\n[cInfo]\r\ntitle=Stars\r\n";

// A bad colour is quoted in the message as the book wrote it. The two pictures fail in different
// ways: the logo text is longer than the 14 bytes of a bitmap file header but does not begin with
// "BM", so it is rejected as invalid, while "BM1234" begins correctly and ends after 6 bytes, so
// the read itself fails.
INSTANTIATE_TEST_SUITE_P(
    Window, StartErrorTest,
    ::testing::Values(
        ErrorCase{"BadBackgroundColour",
                  {{"XSE1.MOXE", kErrorSettingsHead + "[cTool]\r\nbgColor=clNotAColour\r\n"}},
                  "'clNotAColour' is not a valid integer value."},
        ErrorCase{"BadCaptionColour",
                  {{"XSE1.MOXE", kErrorSettingsHead + "[cTool]\r\ntxColor=12x\r\n"}},
                  "'12x' is not a valid integer value."},
        ErrorCase{"LogoNotABitmap",
                  {{"XSE1.MOXE", kErrorSettingsHead}, {"LOGO.MOXE", "GIF89a and more than fourteen bytes"}},
                  "Bitmap image is not valid."},
        ErrorCase{"GlyphTooShort", {{"XSE1.MOXE", kErrorSettingsHead}, {"B3.MOXE", "BM1234"}}, "Stream read error."}),
    [](const auto& info) { return info.param.name; });

TEST_F(ReaderTest, BadColourStopsBeforeTheStartMessage) {
  LoadBook({{"XSE1.MOXE", kErrorSettingsHead + "[cTool]\r\nbgColor=nope\r\n"}});
  CreateReader();
  // The settings head also holds "start=Hello"; a second box would mean that the message was shown
  // in spite of the error.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Kind, platform::ui::TMsgKind::Error);
}

TEST_F(ReaderTest, SlideshowTimerFollowsTheInterval) {
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=000000000000000000000000001", "[cNav]", "interval=3"})}});
  auto& form = CreateReader();
  // The setting is in seconds and the timer in milliseconds: 3 gives 3000.
  EXPECT_EQ(form.Timer1->Interval(), 3000u);
  EXPECT_TRUE(form.Timer1->Enabled());
}

// The feature string decides at close whether the registration goes; registeredAfterClose is the
// state expected after the reader has been destroyed.
struct UnregisterCase {
  const char* name;
  std::string feature;
  bool registeredAfterClose;
};

void PrintTo(const UnregisterCase& c, std::ostream* out) { *out << c.name; }

class UnregisterTest : public ReaderTest, public ::testing::WithParamInterface<UnregisterCase> {};

TEST_P(UnregisterTest, RemovesTheNamespaceOnlyForZero) {
  const UnregisterCase& c = GetParam();
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + c.feature, "home=index.htm"})},
            {"INDEX.HTM", "<p>home</p>"}});
  CreateReader();
  Settle();
  // Stops the test if nothing was registered; otherwise a namespace that had never been there
  // would pass for one that was removed.
  ASSERT_TRUE(NamespaceRegistered());
  DestroyReader();
  EXPECT_EQ(NamespaceRegistered(), c.registeredAfterClose);
}

// What counts is the character at position 18. "Zero" has '0' there and loses the registration;
// "1" is too short to have that position, and "OtherCharacter" has 'x' there, so both keep it.
INSTANTIATE_TEST_SUITE_P(Window, UnregisterTest,
                         ::testing::Values(UnregisterCase{"Zero", "000000000000000000", false},
                                           UnregisterCase{"Short", "1", true},
                                           UnregisterCase{"OtherCharacter", "00000000000000000x", true}),
                         [](const auto& info) { return info.param.name; });

struct DestroyCase {
  const char* name;
  std::map<std::string, std::string> book;
  bool namespaceStays;  // registered at the start and kept to the process's end
};

void PrintTo(const DestroyCase& c, std::ostream* out) { *out << c.name; }

// Calls the destroy handler on a form that is still alive, so that its members can be looked at
// afterwards.
class DestroyTest : public ReaderTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyTest, DestroyReleasesTheBrowserAndAsksNothing) {
  LoadBook(GetParam().book);
  auto& form = CreateReader();
  ASSERT_NE(form.webbrowser1(), nullptr);
  // The browser is referred to from two places, the form and its area control. Both are checked
  // first, so that the null checks after the call show a real release.
  ASSERT_EQ(form.WebBrowserArea->Browser(), form.webbrowser1());
  form.FormDestroy(&form);
  EXPECT_EQ(form.webbrowser1(), nullptr);
  // The area must let go of the browser too, or it would be left pointing at one that the form has
  // given up.
  EXPECT_EQ(form.WebBrowserArea->Browser(), nullptr);
  EXPECT_TRUE(Boxes().empty());
  // False has a different cause here than in the test for position 18: without settings the
  // namespace was not registered in the first place.
  EXPECT_EQ(NamespaceRegistered(), GetParam().namespaceStays);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, DestroyTest,
    // A feature string shorter than 18 characters starts in protocol mode,
    // and only '0' at position 18 removes the registration.
    ::testing::Values(DestroyCase{"ShortFeatureString", {{"XSE1.MOXE", Settings({"[cSettings]", "DATA=1"})}}, true},
                      // No settings at all: an empty feature string, so the
                      // start set nothing up and the end only drops the browser.
                      DestroyCase{"NoSettings", {{"INDEX.HTM", "<p>x</p>"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace readertest
