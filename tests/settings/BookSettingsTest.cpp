/*
 * Checks how settings text becomes a TBookSettings record: which section each key belongs to, what
 * a missing or malformed value falls back to, and how flags are counted. ExpectDefaults describes
 * the record that results when nothing is recognised, and the default tests share it. The edge
 * cases run through one parameterised test, where each case brings its own text and a function
 * that inspects the parsed record. Each test parses afresh and keeps no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "settings/BookSettings.h"

using settings::ParseBookSettings;
using settings::TBookSettings;

namespace {

using namespace std::string_literals;

// Checks the whole record and not just a sample, so a key that is wrongly picked up shows itself
// whichever field it lands in. A new field with a default belongs here too, or the tests that rely
// on this function will not notice it.
void ExpectDefaults(const TBookSettings& s) {
  EXPECT_EQ(s.DATA, "");
  EXPECT_EQ(s.home, "");
  EXPECT_EQ(s.interval, 0);
  EXPECT_EQ(s.start, "");
  EXPECT_EQ(s.close, "");
  EXPECT_FALSE(s.max);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  // This is the one flag whose default is true, so text that cannot be read as a number must leave
  // it on, as ResizeAbcGivesDefaultTrue expects.
  EXPECT_TRUE(s.resize);
  EXPECT_FALSE(s.bookmark);
  // This default is not empty, which makes a missing title different from an empty one: "title="
  // gives an empty string, as EmptyTitleIsNotDefault checks.
  EXPECT_EQ(s.title, "Quillbook1.0");
  EXPECT_EQ(s.enumber, "");
  EXPECT_EQ(s.author, "");
  EXPECT_EQ(s.email, "");
  EXPECT_EQ(s.web, "");
  EXPECT_EQ(s.about, "");
  EXPECT_EQ(s.logoURL, "");
  EXPECT_EQ(s.bgColor, "");
  EXPECT_EQ(s.txColor, "");
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(s.ButtonCaption(n), "") << "BL" << n;
  EXPECT_EQ(s.SearchText(1), "Search current page:");
  EXPECT_EQ(s.SearchText(2), "Search this page");
  EXPECT_EQ(s.SearchText(3), "Search all pages for:");
  EXPECT_EQ(s.SearchText(4), "Search results:");
  EXPECT_EQ(s.SearchText(5), "Close");
  // With an empty DATA even position 1 lies past the end, and the result is an empty optional
  // rather than a '0'.
  EXPECT_FALSE(s.FeatureAt(1).has_value());
}

TEST(BookSettingsDefaults, EmptyTextGivesEveryDefault) { ExpectDefaults(ParseBookSettings("")); }

// Covers an unknown key, an empty section, a commented key and a search text numbered 6, one past
// the five that are checked.
TEST(BookSettingsDefaults, SectionsWithoutKnownKeysGiveEveryDefault) {
  ExpectDefaults(ParseBookSettings(
      "[cSettings]\r\nother=1\r\n[cEve]\r\n[cInfo]\r\n; title=commented\r\n[cTool]\r\n[search]\r\n6=x"));
}

// Each key here is valid in some other section: width belongs to [cEve], DATA to [cSettings],
// title to [cInfo], BL1 to [cTool] and 1 to [search]. A parser that looked keys up without regard
// to the section would fail.
TEST(BookSettingsDefaults, KeysInTheWrongSectionAreNotRead) {
  ExpectDefaults(ParseBookSettings(
      "[cInfo]\r\nwidth=100\r\nDATA=111\r\n[cEve]\r\ntitle=T\r\nBL1=Back\r\n[cTool]\r\n1=one"));
}

// Every value in the text differs from its default, so a key that is not read cannot pass by
// accident. Keep that so when adding a key: resize is given as 0, for instance, because 1 would
// match the default.
TEST(BookSettingsKeys, EveryKeyIsReadFromItsSection) {
  const auto s = ParseBookSettings(
      "[cSettings]\r\n"
      "DATA=110000001\r\n"
      "home=index.htm\r\n"
      "[cNav]\r\n"
      "interval=3\r\n"
      "[cEve]\r\n"
      "start=Welcome\r\n"
      "close=Goodbye\r\n"
      "max=1\r\n"
      "width=800\r\n"
      "height=600\r\n"
      "resize=0\r\n"
      "bookmark=1\r\n"
      "[cInfo]\r\n"
      "title=My Book\r\n"
      "enumber=B-42\r\n"
      "author=A. Writer\r\n"
      "email=a@example.org\r\n"
      "web=http://example.org/\r\n"
      "about=A short book.\r\n"
      "[cTool]\r\n"
      "logoURL=http://example.org/logo\r\n"
      "bgColor=clBtnFace\r\n"
      "txColor=$0000FF\r\n"
      "BL1=Back\r\nBL2=Next\r\nBL3=Reload\r\nBL4=Home\r\nBL5=Stop\r\n"
      "BL6=Search\r\nBL7=Print\r\nBL8=About\r\nBL9=Exit\r\n"
      "[search]\r\n"
      "1=Find here:\r\n2=Find\r\n3=Find everywhere:\r\n4=Found:\r\n5=Shut\r\n");
  EXPECT_EQ(s.DATA, "110000001");
  EXPECT_EQ(s.home, "index.htm");
  EXPECT_EQ(s.interval, 3);
  EXPECT_EQ(s.start, "Welcome");
  EXPECT_EQ(s.close, "Goodbye");
  EXPECT_TRUE(s.max);
  EXPECT_EQ(s.width, 800);
  EXPECT_EQ(s.height, 600);
  EXPECT_FALSE(s.resize);
  EXPECT_TRUE(s.bookmark);
  EXPECT_EQ(s.title, "My Book");
  EXPECT_EQ(s.enumber, "B-42");
  EXPECT_EQ(s.author, "A. Writer");
  EXPECT_EQ(s.email, "a@example.org");
  EXPECT_EQ(s.web, "http://example.org/");
  EXPECT_EQ(s.about, "A short book.");
  EXPECT_EQ(s.logoURL, "http://example.org/logo");
  EXPECT_EQ(s.bgColor, "clBtnFace");
  EXPECT_EQ(s.txColor, "$0000FF");
  const char* captions[] = {"Back", "Next", "Reload", "Home", "Stop", "Search", "Print", "About", "Exit"};
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(s.ButtonCaption(n), captions[n - 1]) << "BL" << n;
  EXPECT_EQ(s.SearchText(1), "Find here:");
  EXPECT_EQ(s.SearchText(2), "Find");
  EXPECT_EQ(s.SearchText(3), "Find everywhere:");
  EXPECT_EQ(s.SearchText(4), "Found:");
  EXPECT_EQ(s.SearchText(5), "Shut");
}

// One settings text and what a reader of the record sees in it.
struct SettingsCase {
  const char* name;
  std::string text;
  // A function per case lets each one look at just the fields it is about, whatever their types,
  // while all share a single test body.
  std::function<void(const TBookSettings&)> check;
  friend void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }
};

class BookSettingsCases : public testing::TestWithParam<SettingsCase> {};

TEST_P(BookSettingsCases, ReadsAsExpected) { GetParam().check(ParseBookSettings(GetParam().text)); }

// Numbers may be written in hexadecimal with 0x or $, so 300 in that form is 3 * 256 = 768. A
// number with trailing letters is rejected as a whole: "12px" gives the default 640, not 12. In
// the long value case the cut applies to the line including its key, so "start=" uses 6 of the
// 4096 characters and 4090 remain for the value. A negative interval is kept as it is, not raised
// to 0.
INSTANTIATE_TEST_SUITE_P(
    Edges, BookSettingsCases,
    testing::Values(
        SettingsCase{"MaxYesGivesDefault", "[cEve]\r\nmax=yes",
                     [](const TBookSettings& s) { EXPECT_FALSE(s.max); }},
        SettingsCase{"ResizeAbcGivesDefaultTrue", "[cEve]\r\nresize=abc",
                     [](const TBookSettings& s) { EXPECT_TRUE(s.resize); }},
        SettingsCase{"ResizeZeroIsFixed", "[cEve]\r\nresize=0",
                     [](const TBookSettings& s) { EXPECT_FALSE(s.resize); }},
        SettingsCase{"ResizeTwoIsTrue", "[cEve]\r\nresize=2",
                     [](const TBookSettings& s) { EXPECT_TRUE(s.resize); }},
        SettingsCase{"WidthZeroX300", "[cEve]\r\nwidth=0x300",
                     [](const TBookSettings& s) { EXPECT_EQ(s.width, 768); }},
        SettingsCase{"WidthDollar300", "[cEve]\r\nwidth=$300",
                     [](const TBookSettings& s) { EXPECT_EQ(s.width, 768); }},
        SettingsCase{"Width12pxGivesDefault", "[cEve]\r\nwidth=12px",
                     [](const TBookSettings& s) { EXPECT_EQ(s.width, 640); }},
        SettingsCase{"EmptyTitleIsNotDefault", "[cInfo]\r\ntitle=",
                     [](const TBookSettings& s) { EXPECT_EQ(s.title, ""); }},
        SettingsCase{"EmptyCaptionAndSearchText", "[cTool]\r\nBL6=\r\n[search]\r\n5=",
                     [](const TBookSettings& s) {
                       EXPECT_EQ(s.ButtonCaption(6), "");
                       // This is the telling half of the case: the default is "Close", so an empty
                       // result shows that the key was found. The caption is empty by default
                       // anyway.
                       EXPECT_EQ(s.SearchText(5), "");
                     }},
        SettingsCase{"SecondCEveOnlyIsSeen", "[cEve]\r\nwidth=800\r\nmax=1\r\n[cEve]\r\nheight=300",
                     [](const TBookSettings& s) {
                       // Sections with the same name are not merged. The later [cEve] stands
                       // alone, so width and max from the first one return to their defaults.
                       EXPECT_EQ(s.height, 300);
                       EXPECT_EQ(s.width, 640);
                       EXPECT_FALSE(s.max);
                     }},
        SettingsCase{"BlanksInBracketsAndUpperCase", "[  cEve  ]\r\nwidth=700\r\n[CEVE]\r\nMAX=1",
                     [](const TBookSettings& s) {
                       // Section and key names match in any letter case: MAX=1 under [CEVE] is
                       // read as max. The width of the earlier section is not seen.
                       EXPECT_TRUE(s.max);
                       EXPECT_EQ(s.width, 640);
                     }},
        SettingsCase{"KeyBeforeFirstSectionIgnored", "home=early.htm\r\n[cSettings]\r\nDATA=1",
                     [](const TBookSettings& s) {
                       EXPECT_EQ(s.home, "");
                       EXPECT_EQ(s.DATA, "1");
                     }},
        SettingsCase{"CommentLine", "[cSettings]\r\n;home=commented.htm",
                     [](const TBookSettings& s) { EXPECT_EQ(s.home, ""); }},
        SettingsCase{"HomeWithBlanks", "[cSettings]\r\nhome   =   index.htm   ",
                     [](const TBookSettings& s) { EXPECT_EQ(s.home, "index.htm"); }},
        SettingsCase{"LeadingBlankLinesAndSpaces", "\r\n\r\n   \r\n  [cInfo]\r\ntitle=T",
                     [](const TBookSettings& s) { EXPECT_EQ(s.title, "T"); }},
        SettingsCase{"FeatureOneOneOne", "[cSettings]\r\nDATA=111",
                     [](const TBookSettings& s) {
                       for (int p = 1; p <= 3; ++p) EXPECT_EQ(s.FeatureAt(p), '1') << p;
                       // An empty optional never equals a character, so this check holds both for
                       // a flag other than '1' and for one past the end of the three given.
                       for (int p = 4; p <= 9; ++p) EXPECT_NE(s.FeatureAt(p), '1') << p;
                       EXPECT_NE(s.FeatureAt(18), '1');  // protocol mode
                       EXPECT_FALSE(s.FeatureAt(16).has_value());
                       EXPECT_FALSE(s.FeatureAt(17).has_value());
                       EXPECT_FALSE(s.FeatureAt(20).has_value());
                       EXPECT_FALSE(s.FeatureAt(27).has_value());
                     }},
        SettingsCase{"FeatureTwoAt18IsNotFolderMode", "[cSettings]\r\nDATA=000000000000000002",
                     [](const TBookSettings& s) {
                       // The flag counts as set just for '1'. Testing for "not '0'" would wrongly
                       // accept the '2' at this position.
                       EXPECT_EQ(s.FeatureAt(18), '2');
                       EXPECT_NE(s.FeatureAt(18), '1');
                     }},
        SettingsCase{"FeatureBlanksBeforeFirstFlagDoNotCount", "[cSettings]\r\nDATA=   10",
                     [](const TBookSettings& s) {
                       // Blanks after the equals sign are dropped before positions are counted, so
                       // in "   10" the '1' is position 1 and not position 4.
                       EXPECT_EQ(s.FeatureAt(1), '1');
                       EXPECT_EQ(s.FeatureAt(2), '0');
                     }},
        SettingsCase{"ZeroByteAfterCSettingsLosesLaterSections",
                     "[cSettings]\r\nDATA=111\r\nhome=a.htm\r\n\0[cEve]\r\nwidth=800\r\n[cInfo]\r\ntitle=Lost"s,
                     [](const TBookSettings& s) {
                       // The s suffix on the literal keeps the text behind the zero byte; without
                       // it the string would end there and the case would prove nothing. Parsing
                       // stops at that byte, so the keys before it survive and the two later
                       // sections fall back to their defaults.
                       EXPECT_EQ(s.DATA, "111");
                       EXPECT_EQ(s.home, "a.htm");
                       EXPECT_EQ(s.width, 640);
                       EXPECT_EQ(s.title, "Quillbook1.0");
                     }},
        SettingsCase{"LongValueLosesItsEnd", "[cEve]\r\nstart=" + std::string(5000, 'm'),
                     [](const TBookSettings& s) { EXPECT_EQ(s.start, std::string(4096 - 6, 'm')); }},
        SettingsCase{"NegativeInterval", "[cNav]\r\ninterval=-5",
                     [](const TBookSettings& s) { EXPECT_EQ(s.interval, -5); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
