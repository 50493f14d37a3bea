// Back, Next, Reload, Home and Stop in history and list mode, and the slideshow.
#include <gtest/gtest.h>

#include <functional>

#include "ReaderFixture.h"
#include "platform/browser/BrowserUrl.h"
#include "platform/system/CodePage.h"
#include "reader/ReaderState.h"

namespace readertest {
namespace {

using platform::system::AnsiToWide;
using platform::system::WideToAnsi;

// A feature string of '0's with the given flags at their positions (from 1).
std::string Flags(std::initializer_list<std::pair<int, char>> flags, std::size_t length = 27) {
  // Positions must lie between 1 and length. With the default 27, {20, '1'} writes feature[19],
  // and {27, '1'} writes the last character.
  std::string feature(length, '0');
  for (const auto& [position, flag] : flags) feature[static_cast<std::size_t>(position - 1)] = flag;
  return feature;
}

// Five pages; the third one's name holds a space.
std::map<std::string, std::string> FivePages(const std::vector<std::string>& settingsLines, const std::string& list) {
  // The map sorts by name, so the archive holds MY PAGE.HTM first, then P0 to P4 and the XSE
  // entries last. The reading order the tests expect therefore comes from the list alone, not from
  // the archive.
  return {{"XSE1.MOXE", Settings(settingsLines)},
          {"XSE2.MOXE", list},
          {"P0.HTM", "page 0"},
          {"P1.HTM", "page 1"},
          {"MY PAGE.HTM", "page 2"},
          {"P3.HTM", "page 3"},
          {"P4.HTM", "page 4"}};
}

// The index of a line equals the number in its page's body, so position 2 is "page 2", the file
// with the space. The names are in small letters while the entries are in capitals, so opening
// them also depends on a lookup that ignores case.
const std::string kFiveList = "p0.htm\r\np1.htm\r\nmy page.htm\r\np3.htm\r\np4.htm";

// One click in list mode. As index and page number agree in kFiveList, positionAfter and the
// number in body match in every case, and a step that moves one without the other is caught.
struct StepCase {
  const char* name;
  int position;        // the list position before the click
  std::string screen;  // a page reached through a link first; empty: the first page stays
  int button;          // 1 Back, 2 Next
  std::string body;
  int positionAfter;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

// The reader on the book loaded, its first page shown; then a link to
// screen (when given), the list position set, and one click of Back (1) or
// Next (2).
class ListStepFixture : public ReaderTest {
 protected:
  // screen is asked for once the reader has started (and so made its
  // folder in folder mode).
  void StepFrom(const std::string& firstBody, const std::function<std::string()>& screenAfterStart, int position,
                int button, const std::string& body, int positionAfter) {
    auto& form = CreateReader();
    Settle();
    ASSERT_EQ(View().DocumentBody(), firstBody);
    if (const std::string screen = screenAfterStart(); !screen.empty()) {
      ASSERT_EQ(View().Navigate(AnsiToWide(screen)), platform::browser::kOk);
      Settle();
    }
    Unit1::ReaderState().listPosition = position;
    form.SpeedButton(button)->Click();
    Settle();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(View().DocumentBody(), body);
    EXPECT_EQ(Unit1::ReaderState().listPosition, positionAfter);
  }
};

class ListStepTest : public ListStepFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ListStepTest, StepsThroughThePageListFromThePageOnScreen) {
  const StepCase& c = GetParam();
  LoadBook(FivePages({"[cSettings]", "DATA=" + Flags({{1, '1'}, {2, '1'}, {20, '1'}})}, kFiveList));
  StepFrom("page 0", [&c] { return c.screen; }, c.position, c.button, c.body, c.positionAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, ListStepTest,
    ::testing::Values(
        // The first entry on screen is adopted like any other.
        StepCase{"FirstEntryOnScreenIsAdopted", 3, "http://quillbook/p0.htm", 2, "page 1", 1},
        StepCase{"FirstEntryOnScreenBack", 2, "http://quillbook/p0.htm", 1, "page 4", 4},
        StepCase{"NextWrapsToTheFirst", 4, "http://quillbook/p4.htm", 2, "page 0", 0},
        StepCase{"BackWrapsToTheLast", 0, "", 1, "page 4", 4},
        StepCase{"NextFromThePageOnScreen", 0, "http://quillbook/p3.htm", 2, "page 4", 4},
        StepCase{"BackFromThePageOnScreen", 0, "http://quillbook/p3.htm", 1, "page 2", 2},
        StepCase{"LetterCaseIgnored", 0, "http://quillbook/P3.HTM", 1, "page 2", 2},
        StepCase{"EncodedSpaceMatches", 0, "http://quillbook/MY%20Page.htm", 2, "page 3", 3},
        // Every escape is decoded, and the fragment and query are no part of the name.
        StepCase{"EveryEscapeDecoded", 0, "http://quillbook/p%33.htm", 2, "page 4", 4},
        StepCase{"FragmentCut", 0, "http://quillbook/p3.htm#part", 2, "page 4", 4},
        StepCase{"QueryCut", 0, "http://quillbook/p1.htm?x=1#y", 2, "page 2", 2},
        StepCase{"EscapedHashIsPartOfTheName", 0, "http://quillbook/p3.htm%23part", 2, "page 1", 1},
        StepCase{"PageOutsideTheBook", 1, "http://elsewhere/p3.htm", 2, "page 2", 2}),
    [](const auto& info) { return info.param.name; });

// Pages whose names are not ASCII: "café.htm" is stored as it is, "schön.htm"
// holds the byte 0xB6 and is stored escaped, and the list names it either way.
std::map<std::string, std::string> NamedPages(const std::string& feature, const std::string& list) {
  return {{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + feature})},
          {"XSE2.MOXE", list},
          {"A.HTM", "page a"},
          {"CAF\xC3\xA9.HTM", "page cafe"},
          {"SCH%C3%B6N.HTM", "page schoen"},
          {"C.HTM", "page c"},
          {"D.HTM", "page d"}};
}

struct NamedStepCase {
  const char* name;
  std::string list;
  int position;
  std::string screen;  // below the page URL prefix
  int button;
  std::string body;
  int positionAfter;
};

void PrintTo(const NamedStepCase& c, std::ostream* out) { *out << c.name; }

class ListStepNamesTest : public ListStepFixture,
                          public ::testing::WithParamInterface<std::tuple<NamedStepCase, bool>> {};

const std::string kStoredList = "a.htm\r\ncaf\xC3\xA9.htm\r\nsch%C3%B6n.htm\r\nc.htm\r\nd.htm";
const std::string kAuthorList = "a.htm\r\ncaf\xC3\xA9.htm\r\nsch\xC3\xB6n.htm\r\nc.htm\r\nd.htm";

// In both serving modes: the location then is a file: URL of the folder.
TEST_P(ListStepNamesTest, TakesThePositionFromThePageOnScreen) {
  const auto& [c, folderMode] = GetParam();
  LoadBook(NamedPages(Flags({{1, '1'}, {2, '1'}, {18, folderMode ? '1' : '0'}, {20, '1'}}), c.list));
  const auto screen = [&c, folderMode = folderMode] {
    const std::string prefix = WideToAnsi(Unit1::ReaderState().pageUrlPrefix);
    return folderMode ? platform::browser::UrlFromText(prefix) + c.screen : prefix + c.screen;
  };
  StepFrom("page a", screen, c.position, c.button, c.body, c.positionAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, ListStepNamesTest,
    ::testing::Combine(
        ::testing::Values(
            NamedStepCase{"FragmentOfALaterPage", kStoredList, 0, "c.htm#part", 2, "page d", 4},
            NamedStepCase{"EscapedNonAscii", kStoredList, 0, "caf%C3%A9.htm", 2, "page schoen", 2},
            NamedStepCase{"EscapedNameByItsAuthorSpelling", kStoredList, 0, "sch%C3%B6n.htm#x", 2, "page c", 3},
            NamedStepCase{"EscapedNameByItsStoredSpelling", kStoredList, 4, "sch%25C3%25B6n.htm", 1, "page cafe", 1},
            NamedStepCase{"ListInTheAuthorSpelling", kAuthorList, 0, "sch%25C3%25B6n.htm", 2, "page c", 3},
            NamedStepCase{"ListInTheAuthorSpellingBack", kAuthorList, 4, "c.htm", 1, "page schoen", 2},
            NamedStepCase{"FirstPage", kStoredList, 3, "a.htm#top", 2, "page cafe", 1}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Folder" : "Protocol");
    });

// In folder mode the location names the first page with its name escaped
// as an address; the list position still follows the page on screen.
TEST_F(ReaderTest, FolderModeFollowsThePageOnScreenWhenTheFirstPageNeedsEscapes) {
  for (const std::string first : {"sch%C3%B6n.htm", "my page.htm"}) {
    SCOPED_TRACE(first);
    std::map<std::string, std::string> pages =
        NamedPages(Flags({{1, '1'}, {2, '1'}, {18, '1'}, {20, '1'}}), first + "\r\na.htm\r\nc.htm\r\nd.htm");
    pages["MY PAGE.HTM"] = "page schoen";
    LoadBook(pages);
    auto& form = CreateReader();
    Settle();
    ASSERT_EQ(View().DocumentBody(), "page schoen");
    const std::string folder = platform::browser::UrlFromText(WideToAnsi(Unit1::ReaderState().pageUrlPrefix));
    EXPECT_EQ(WideToAnsi(Unit1::ReaderState().locationPrefix), folder);
    ASSERT_EQ(View().Navigate(AnsiToWide(folder + "c.htm")), platform::browser::kOk);
    Settle();
    form.SpeedButton(2)->Click();
    Settle();
    EXPECT_EQ(View().DocumentBody(), "page d");
    DestroyReader();
  }
}

TEST_F(ReaderTest, ListLineWithATrailingBlankOpensButNeverMatches) {
  LoadBook(FivePages({"[cSettings]", "DATA=" + Flags({{20, '1'}})}, "p0.htm\r\np3.htm \r\np4.htm"));
  auto& form = CreateReader();
  Settle();
  // The start position is 0, so this opens index 1, the line with the trailing blank.
  form.SpeedButton(2)->Click();
  Settle();
  // The line is trimmed before it is opened.
  EXPECT_EQ(WideToAnsi(View().LocationURL()), "http://quillbook/p3.htm");
  EXPECT_EQ(View().DocumentBody(), "page 3");
  // With the list back at 0 the page on screen is not found in the list,
  // so Next steps from 0 to the same line again.
  Unit1::ReaderState().listPosition = 0;
  // Had the page been matched at index 1, this click would step on to index 2 and show "page 4".
  // Staying on "page 3" proves that the comparison uses the untrimmed line.
  form.SpeedButton(2)->Click();
  Settle();
  EXPECT_EQ(View().DocumentBody(), "page 3");
  EXPECT_EQ(Unit1::ReaderState().listPosition, 1);
}

// Position 18 adds folder mode to the list mode of position 20. The pages then come from files on
// disk, but the order is still that of the list: 0, 1, 2 and back to 0.
TEST_F(ReaderTest, FolderModeStepsThroughTheExtractedFiles) {
  LoadBook(FivePages({"[cSettings]", "DATA=" + Flags({{18, '1'}, {20, '1'}})}, kFiveList));
  auto& form = CreateReader();
  Settle();
  ASSERT_EQ(View().DocumentBody(), "page 0");
  // Each click is settled before the next, so that every step starts from a page that has finished
  // loading.
  form.SpeedButton(2)->Click();
  Settle();
  form.SpeedButton(2)->Click();
  Settle();
  EXPECT_EQ(View().DocumentBody(), "page 2");
  // The body would read the same if the page came through http, so the source is what tells folder
  // mode apart.
  EXPECT_EQ(View().Source(), platform::browser::headless::DocumentSource::File);
  form.SpeedButton(1)->Click();
  Settle();
  form.SpeedButton(1)->Click();
  Settle();
  EXPECT_EQ(View().DocumentBody(), "page 0");
  EXPECT_EQ(Unit1::ReaderState().listPosition, 0);
  EXPECT_TRUE(Boxes().empty());
}

// The expected button states in history mode, where the list is present in the book but position
// 20 is not '1'.
struct HistoryCase {
  const char* name;
  std::string feature;
  // Back and Next on the first page, before any step.
  bool enabledAtStart;
  // Back and Next after going back to the first page.
  bool backEnabled;
  bool nextEnabled;
};

void PrintTo(const HistoryCase& c, std::ostream* out) { *out << c.name; }

class HistoryModeTest : public ReaderTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(HistoryModeTest, BackAndNextUseTheBrowserHistory) {
  const HistoryCase& c = GetParam();
  LoadBook(FivePages({"[cSettings]", "DATA=" + c.feature, "home=p0.htm"}, kFiveList));
  auto& form = CreateReader();
  Settle();
  EXPECT_EQ(form.SpeedButton(1)->Enabled(), c.enabledAtStart);
  EXPECT_EQ(form.SpeedButton(2)->Enabled(), c.enabledAtStart);
  // The blanks around the name are dropped before it is opened, otherwise "page 3" would not be
  // found.
  form.NavigateToEntry(" p3.htm ");
  Settle();
  ASSERT_EQ(View().DocumentBody(), "page 3");
  EXPECT_TRUE(form.SpeedButton(1)->Enabled());
  // Opening a new page leaves nothing ahead in the history, so Next stays as it was at the start
  // while Back becomes usable.
  EXPECT_EQ(form.SpeedButton(2)->Enabled(), c.enabledAtStart);
  form.SpeedButton(1)->Click();
  Settle();
  EXPECT_EQ(View().DocumentBody(), "page 0");
  EXPECT_EQ(form.SpeedButton(1)->Enabled(), c.backEnabled);
  EXPECT_EQ(form.SpeedButton(2)->Enabled(), c.nextEnabled);
  form.SpeedButton(2)->Click();
  Settle();
  EXPECT_EQ(View().DocumentBody(), "page 3");
  EXPECT_TRUE(Boxes().empty());
}

// In "Unset" the feature string has two characters, so position 20 lies past its end and must not
// count as '0'. With that and with '2', both buttons stay enabled even where the history has
// nowhere to go.
INSTANTIATE_TEST_SUITE_P(
    Navigation, HistoryModeTest,
    ::testing::Values(
        // Only '0' lets the browser's reports enable and disable the buttons.
        HistoryCase{"Zero", Flags({{1, '1'}, {2, '1'}}), false, false, true},
        HistoryCase{"Unset", "11", true, true, true}, HistoryCase{"Two", Flags({{20, '2'}}), true, true, true}),
    [](const auto& info) { return info.param.name; });

struct CommandCase {
  const char* name;
  int command;
  bool enable;
  bool backEnabled;
  bool nextEnabled;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class CommandStateTest : public ReaderTest, public ::testing::WithParamInterface<CommandCase> {};

// Calls the event handler directly, so the mapping from command number to button is tested without
// any browsing history.
TEST_P(CommandStateTest, EnablesNextForOneAndBackForTwo) {
  const CommandCase& c = GetParam();
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + Flags({})})}});
  auto& form = CreateReader();
  // Both buttons start opposite to the reported state, so a change is visible and the untouched
  // button keeps !enable. ForwardOff starts with both enabled, and command 1 with false leaves
  // Back enabled and Next disabled.
  form.SpeedButton(1)->SetEnabled(!c.enable);
  form.SpeedButton(2)->SetEnabled(!c.enable);
  form.webbrowser1CommandStateChange(c.command, c.enable);
  EXPECT_EQ(form.SpeedButton(1)->Enabled(), c.backEnabled);
  EXPECT_EQ(form.SpeedButton(2)->Enabled(), c.nextEnabled);
}

INSTANTIATE_TEST_SUITE_P(Navigation, CommandStateTest,
                         ::testing::Values(CommandCase{"ForwardOff", 1, false, true, false},
                                           CommandCase{"ForwardOn", 1, true, false, true},
                                           CommandCase{"BackOff", 2, false, false, true},
                                           CommandCase{"BackOn", 2, true, true, false},
                                           CommandCase{"OtherCommandIgnored", 3, false, true, true}),
                         [](const auto& info) { return info.param.name; });

struct HomeCase {
  const char* name;
  std::string feature;
  std::string list;
  std::string body;
};

void PrintTo(const HomeCase& c, std::ostream* out) { *out << c.name; }

class HomeTest : public ReaderTest, public ::testing::WithParamInterface<HomeCase> {};

// The interval of 60 puts a minute between ticks, so no slideshow step can replace the page that
// Home opened.
TEST_P(HomeTest, OpensTheHomePage) {
  const HomeCase& c = GetParam();
  LoadBook(FivePages({"[cSettings]", "DATA=" + c.feature, "home=p1.htm", "[cNav]", "interval=60"}, c.list));
  auto& form = CreateReader();
  Settle();
  // Page 4 and position 3 differ from every expected result, so a Home click that does nothing
  // cannot pass.
  ASSERT_EQ(View().Navigate(std::u16string(u"http://quillbook/p4.htm")), platform::browser::kOk);
  Settle();
  Unit1::ReaderState().listPosition = 3;
  form.SpeedButton(4)->Click();
  Settle();
  EXPECT_EQ(View().DocumentBody(), c.body);
  // Index 19 is position 20, list mode. Without it the position has no expected value, so
  // HomeSetting skips this check.
  if (c.feature[19] == '1') {
    EXPECT_EQ(Unit1::ReaderState().listPosition, 0);
  }
  // Home leaves a running slideshow running.
  EXPECT_EQ(form.Timer1->Enabled(), c.feature[26] == '1');
}

// HomeSetting is given the full list too, yet opens p1.htm, because the list counts only when
// position 20 is '1'.
INSTANTIATE_TEST_SUITE_P(
    Navigation, HomeTest,
    ::testing::Values(HomeCase{"HomeSetting", Flags({}), kFiveList, "page 1"},
                      // The first list line, trimmed, wins over home.
                      HomeCase{"FirstListLineTrimmed", Flags({{20, '1'}}), " p3.htm \r\np0.htm", "page 3"},
                      HomeCase{"InASlideshow", Flags({{20, '1'}, {27, '1'}}), "p3.htm\r\np0.htm", "page 3"},
                      HomeCase{"FolderMode", Flags({{18, '1'}, {20, '1'}}), "p3.htm\r\np0.htm", "page 3"}),
    [](const auto& info) { return info.param.name; });

// There is no Settle between the clicks on purpose: it would finish the reload, and Stop would
// have nothing left to end.
TEST_F(ReaderTest, ReloadAndStopReachTheBrowser) {
  LoadBook(FivePages({"[cSettings]", "DATA=" + Flags({}), "home=p1.htm"}, kFiveList));
  auto& form = CreateReader();
  Settle();
  form.SpeedButton(3)->Click();
  EXPECT_TRUE(View().Busy());
  form.SpeedButton(5)->Click();
  EXPECT_FALSE(View().Busy());
  EXPECT_TRUE(Boxes().empty());
}

// interval counts seconds. With 2, nothing may happen at 1999 ms, and the next millisecond brings
// the first step.
TEST_F(ReaderTest, SlideshowStepsForwardAndStopPausesIt) {
  LoadBook(FivePages({"[cSettings]", "DATA=" + Flags({{20, '1'}, {27, '1'}}), "[cNav]", "interval=2"}, kFiveList));
  auto& form = CreateReader();
  Settle();
  ASSERT_EQ(View().DocumentBody(), "page 0");
  Backend().Advance(1999);
  EXPECT_EQ(View().DocumentBody(), "page 0");
  Backend().Advance(1);
  EXPECT_EQ(View().DocumentBody(), "page 1");
  Backend().Advance(2000);
  EXPECT_EQ(View().DocumentBody(), "page 2");

  // While it runs, Next only resumes it: nothing visible happens.
  form.SpeedButton(2)->Click();
  Settle();
  EXPECT_EQ(View().DocumentBody(), "page 2");

  // The 10000 ms that follow would hold five ticks, so an unchanged page shows that the timer
  // really stopped.
  form.SpeedButton(5)->Click();
  EXPECT_FALSE(form.Timer1->Enabled());
  Backend().Advance(10000);
  EXPECT_EQ(View().DocumentBody(), "page 2");

  // Back resumes it, and its ticks still step forward.
  form.SpeedButton(1)->Click();
  EXPECT_TRUE(form.Timer1->Enabled());
  Settle();
  EXPECT_EQ(View().DocumentBody(), "page 2");
  // After resuming, a full interval passes before one step from 2 to 3. Had the Back click itself
  // moved, this would show "page 2" again.
  Backend().Advance(2000);
  EXPECT_EQ(View().DocumentBody(), "page 3");
  EXPECT_TRUE(Boxes().empty());
}

struct SilentSlideshowCase {
  const char* name;
  std::string feature;
  std::vector<std::string> nav;
};

void PrintTo(const SilentSlideshowCase& c, std::ostream* out) { *out << c.name; }

class SilentSlideshowTest : public ReaderTest, public ::testing::WithParamInterface<SilentSlideshowCase> {};

TEST_P(SilentSlideshowTest, NeverAdvances) {
  const SilentSlideshowCase& c = GetParam();
  // [cNav] comes last so that the lines of each case, appended below, fall into that section.
  std::vector<std::string> lines{"[cSettings]", "DATA=" + c.feature, "home=p1.htm", "[cNav]"};
  lines.insert(lines.end(), c.nav.begin(), c.nav.end());
  LoadBook(FivePages(lines, kFiveList));
  auto& form = CreateReader();
  Settle();
  // The cases mix list mode and a home page, so the opening page is recorded rather than named.
  const std::string first = View().DocumentBody();
  // With interval=1 this spans sixty ticks, so NoPageList shows that ticks do come due without
  // moving. The timer stays enabled in every case, which means that Enabled alone does not prove a
  // slideshow advances.
  Backend().Advance(60000);
  EXPECT_TRUE(form.Timer1->Enabled());
  EXPECT_EQ(View().DocumentBody(), first);
  EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, SilentSlideshowTest,
    ::testing::Values(SilentSlideshowCase{"IntervalAbsent", Flags({{20, '1'}, {27, '1'}}), {}},
                      SilentSlideshowCase{"IntervalZero", Flags({{20, '1'}, {27, '1'}}), {"interval=0"}},
                      // Without list mode there is no page list: the ticks do nothing.
                      SilentSlideshowCase{"NoPageList", Flags({{27, '1'}}), {"interval=1"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace readertest
