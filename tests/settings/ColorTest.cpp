/*
 * Checks the conversion of colour text to a TColor, from either a colour name or an integer, and
 * the helpers that take such a value apart. Names and numbers run through parameterised tests over
 * tables, and texts that are neither must raise EConvertError with an exact message. Red sits in
 * the lowest byte, so values read as blue, green, red from left to right. No state is shared
 * between the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>

#include "platform/system/Exception.h"
#include "settings/Color.h"
#include "settings/EConvertError.h"

using settings::ColorFromString;
using settings::TColor;

namespace {

// The table built from this type is used twice: as the parameters of ColourNames and as the
// expected set in the check of the full list. The names also become test names, so they must be
// unique and made of letters, digits or underscores.
struct NamedColour {
  const char* name;
  TColor value;
  friend void PrintTo(const NamedColour& c, std::ostream* os) { *os << c.name; }
};

// Every colour name with the value a book may rely on.
constexpr NamedColour kNamedColours[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0x80000000},
    {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003},
    {"clMenu", 0x80000004},
    {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006},
    {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009},
    {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C},
    {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F},
    {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012},
    {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015},
    {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018},
    {"clHotLight", 0x8000001A},
    {"clGradientActiveCaption", 0x8000001B},
    {"clGradientInactiveCaption", 0x8000001C},
    {"clMenuHighlight", 0x8000001D},
    {"clMenuBar", 0x8000001E},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};

std::string Lower(std::string text) {
  // The parameter is an unsigned char because std::tolower has undefined behaviour for negative
  // values other than EOF, which a plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

class ColourNames : public testing::TestWithParam<NamedColour> {};

// Tries each name as listed, in lower case and in upper case, so clBtnFace must also be found as
// clbtnface and CLBTNFACE.
TEST_P(ColourNames, NameGivesItsValueInAnyLetterCase) {
  const std::string name = GetParam().name;
  EXPECT_EQ(ColorFromString(name), GetParam().value);
  EXPECT_EQ(ColorFromString(Lower(name)), GetParam().value);
  EXPECT_EQ(ColorFromString(Upper(name)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(All, ColourNames, testing::ValuesIn(kNamedColours),
                         [](const auto& info) { return std::string(info.param.name); });

// Comparing sets catches a name missing on either side, regardless of order. The separate size
// check guards the table in this test: a name entered twice would collapse in the set and leave
// fewer than 52.
TEST(ColourNames, TheListHoldsExactlyTheFiftyTwoNames) {
  std::set<std::string> expected;
  for (const auto& colour : kNamedColours) expected.insert(colour.name);
  std::set<std::string> listed;
  for (const auto& colour : settings::ColorNames()) listed.emplace(colour.name);
  EXPECT_EQ(expected.size(), 52u);
  EXPECT_EQ(listed, expected);
}

struct NumberCase {
  const char* name;
  const char* text;
  TColor value;
  friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

class ColourNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(ColourNumbers, NumberIsTheColour) { EXPECT_EQ(ColorFromString(GetParam().text), GetParam().value); }

// The decimal case is 255 * 65536 = 16711680, which is 0xFF0000 and therefore blue. A value above
// the signed 32-bit range, such as $8000000D, keeps its bits, and -1 becomes 0xFFFFFFFF. Leading
// spaces are skipped.
INSTANTIATE_TEST_SUITE_P(
    Integers, ColourNumbers,
    testing::Values(NumberCase{"HexRed", "$0000FF", 0x0000FF},
                    NumberCase{"HexBlue", "$00FF0000", 0xFF0000},
                    NumberCase{"ZeroXGreen", "0x00FF00", 0x00FF00},
                    NumberCase{"DecimalBlue", "16711680", 0xFF0000},
                    NumberCase{"SystemColourAsHex", "$8000000D", 0x8000000D},
                    NumberCase{"MinusOneIsAllBits", "-1", 0xFFFFFFFF},
                    NumberCase{"LeadingSpaces", "  $FF", 0xFF}),
    [](const auto& info) { return std::string(info.param.name); });

class ColourErrors : public testing::TestWithParam<const char*> {};

// Both ways of going wrong are covered: returning a value reaches FAIL, and an exception of an
// unrelated type passes the catch and is reported by GoogleTest.
TEST_P(ColourErrors, FailsNamingTheText) {
  const std::string text = GetParam();
  try {
    ColorFromString(text);
    FAIL() << "no error for [" << text << "]";
  } catch (const settings::EConvertError& e) {
    // The message quotes the text unchanged, so the empty string gives '' at the start.
    EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
  }
}

// Near misses: a name without its prefix, one with an extra letter, one with a blank inside, the
// web notation with #, and $123456789, whose nine hexadecimal digits need more than 32 bits.
INSTANTIATE_TEST_SUITE_P(Texts, ColourErrors,
                         testing::Values("blue", "", "clBtnFaces", "cl Red", "$123456789", "#FF0000",
                                         "12px"));

// The error derives from the general exception type, so a handler for that type catches it too.
TEST(ColourErrors, IsAnExceptionOfTheSystem) {
  EXPECT_THROW(ColorFromString("blue"), platform::system::Exception);
}

TEST(ColourParts, TopByteTellsTheKind) {
  const TColor red = ColorFromString("$0000FF");
  EXPECT_TRUE(settings::IsRgbColor(red));
  EXPECT_EQ(settings::RedOf(red), 0xFF);
  EXPECT_EQ(settings::GreenOf(red), 0);
  EXPECT_EQ(settings::BlueOf(red), 0);
  // The first argument, red, goes into the lowest byte: 0x12, 0x34 and 0x56 give 0x563412.
  EXPECT_EQ(settings::RgbColor(0x12, 0x34, 0x56), 0x563412u);

  const TColor face = ColorFromString("clbtnface");
  EXPECT_TRUE(settings::IsSystemColor(face));
  EXPECT_FALSE(settings::IsRgbColor(face));
  // The number is what remains below the top byte 0x80: 0x8000000F gives 15.
  EXPECT_EQ(settings::SystemColorNumber(face), 15);

  // The top bytes of these two are 0x1F and 0x20, neither the 0x00 of an RGB colour nor the 0x80
  // of a system colour.
  EXPECT_FALSE(settings::IsRgbColor(settings::clNone));
  EXPECT_FALSE(settings::IsSystemColor(settings::clDefault));
}

}  // namespace
