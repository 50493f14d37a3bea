// The toolbar set-up: which buttons stand where, the logo and the glyphs.
#include <gtest/gtest.h>

#include "ReaderFixture.h"
#include "reader/DesignPictures.h"

namespace readertest {
namespace {

// A feature string with '1' at the given positions (from 1) and '0' elsewhere.
std::string Feature(std::initializer_list<int> on, std::size_t length = 20) {
  // Positions count from 1, so Feature({1, 5, 9}) sets the characters at indexes 0, 4 and 8. The
  // write has no range check: each position must lie between 1 and the length, which is 20 unless
  // the caller asks for more.
  std::string feature(length, '0');
  for (int position : on) feature[static_cast<std::size_t>(position - 1)] = '1';
  return feature;
}

// lefts needs nine entries, because the test indexes it with n - 1 for each button without looking
// at its size.
struct ButtonCase {
  const char* name;
  std::string feature;
  std::vector<int> lefts;  // per button 1 to 9; -1: hidden
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

class ToolbarButtonTest : public ReaderTest, public ::testing::WithParamInterface<ButtonCase> {};

// Shown buttons close up from the left with no gaps for hidden ones. Each is 57 wide and the pitch
// is 58, which leaves one pixel between neighbours. With flags 1, 5 and 9 set, button 5 is the
// second shown and stands at 58, and button 9 is the third and stands at 116.
TEST_P(ToolbarButtonTest, ShownButtonsStandAtTheButtonPitch) {
  const ButtonCase& c = GetParam();
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + c.feature})}});
  auto& form = CreateReader();
  ASSERT_TRUE(Boxes().empty());
  for (int n = 1; n <= 9; ++n) {
    const int expected = c.lefts[static_cast<std::size_t>(n - 1)];
    auto* button = form.SpeedButton(n);
    // Zero is a real position, that of the first shown button, so the test for a hidden one has to
    // be "below 0" and not "equal to 0".
    EXPECT_EQ(button->Visible(), expected >= 0) << n;
    if (expected >= 0) {
      EXPECT_EQ(button->Left(), expected) << n;
    }
    // Top, width and height are checked for hidden buttons too; the left edge is left open for
    // them.
    EXPECT_EQ(button->Top(), 1);
    EXPECT_EQ(button->Width(), 57);
    EXPECT_EQ(button->Height(), 48);
  }
}

// In "2x0" the flags for buttons 4 to 9 lie past the end of the string, and a flag that is absent
// hides its button just as a '0' does.
INSTANTIATE_TEST_SUITE_P(
    Toolbar, ToolbarButtonTest,
    ::testing::Values(ButtonCase{"BackStopExit", Feature({1, 5, 9}), {0, -1, -1, -1, 58, -1, -1, -1, 116}},
                      ButtonCase{"AllNine", Feature({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                 {0, 58, 116, 174, 232, 290, 348, 406, 464}},
                      ButtonCase{"OnlySearch", Feature({6}), {-1, -1, -1, -1, -1, 0, -1, -1, -1}},
                      // A flag other than '1' leaves the button hidden.
                      ButtonCase{"OtherFlags", "2x0", {-1, -1, -1, -1, -1, -1, -1, -1, -1}}),
    [](const auto& info) { return info.param.name; });

// A '1' at position 19 hides the whole toolbar and outweighs the flags of buttons 1 to 3 and the
// request for the book's logo at 16.
TEST_F(ReaderTest, HiddenToolbarReadsNoPictures) {
  // A bad logo and a bad glyph would stop start-up if they were read.
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + Feature({1, 2, 3, 16, 19})})},
            {"LOGO.MOXE", "not a bitmap at all, long enough"},
            {"B1.MOXE", "BM"}});
  auto& form = CreateReader();
  // An empty list is the proof that neither picture was decoded: in BadGlyphStopsTheLaterGlyphs an
  // invalid bitmap in a visible toolbar leaves a message here.
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(form.Panel1->Visible());
  EXPECT_FALSE(form.Panel1->Enabled());
  for (int n = 1; n <= 9; ++n) EXPECT_FALSE(form.SpeedButton(n)->Visible());
  // With the panel hidden the browser area starts at the very top of the form.
  EXPECT_EQ(form.WebBrowserArea->Top(), 0);
}

TEST_F(ReaderTest, ColoursApplyEvenWhenTheToolbarIsHidden) {
  LoadBook({{"XSE1.MOXE",
             Settings({"[cSettings]", "DATA=" + Feature({1, 19}), "[cTool]", "bgColor=$00102030", "txColor=clHighlight"})}});
  auto& form = CreateReader();
  // The "$" form is read as hexadecimal, so the panel colour equals the same digits written with
  // 0x. The text colour comes from a colour name instead, which covers both notations in one test.
  EXPECT_EQ(form.Panel1->Color(), 0x00102030);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(form.SpeedButton(n)->Font().Color, platform::ui::clHighlight);
}

struct LogoCase {
  const char* name;
  std::string feature;
  bool withLogo;
  bool visible;
  bool stretch;
  int width;
  bool designPicture;
  bool emptyPicture;
};

void PrintTo(const LogoCase& c, std::ostream* out) { *out << c.name; }

class LogoTest : public ReaderTest, public ::testing::WithParamInterface<LogoCase> {};

TEST_P(LogoTest, FollowsPositionsSixteenAndSeventeen) {
  const LogoCase& c = GetParam();
  std::map<std::string, std::string> entries{{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + c.feature})}};
  // At 120 pixels the book's logo differs from the 200 of the design logo, so the width alone
  // tells which of the two set the size.
  if (c.withLogo) entries["LOGO.MOXE"] = SolidBmp(120, 40, 0x336699, 0x336699);
  LoadBook(entries);
  auto& form = CreateReader();
  ASSERT_TRUE(Boxes().empty());
  EXPECT_EQ(form.Image1->Visible(), c.visible);
  EXPECT_EQ(form.Image1->Stretch(), c.stretch);
  EXPECT_EQ(form.Image1->Width(), c.width);
  EXPECT_EQ(form.Image1->Height(), 50);
  // The logo is aligned to the right edge: in a panel with a client width of 800, a logo 120 wide
  // would start at 680.
  EXPECT_EQ(form.Image1->Left(), form.Panel1->ClientWidth() - c.width);
  EXPECT_EQ(form.Image1->Picture() == Unit1::DesignLogo(), c.designPicture);
  EXPECT_EQ(form.Image1->Picture().Empty(), c.emptyPicture);
}

// Position 16 chooses between three outcomes: '0' shows the design logo, '1' takes the book's own,
// and the '2' in the last case hides the image while the design picture and its width stay in
// place.
INSTANTIATE_TEST_SUITE_P(
    Toolbar, LogoTest,
    ::testing::Values(LogoCase{"DesignLogo", Feature({1}), true, true, false, 200, true, false},
                      LogoCase{"BookLogo", Feature({16}), true, true, false, 120, false, false},
                      LogoCase{"BookLogoStretched", Feature({16, 17}), true, true, true, 120, false, false},
                      // No logo entry: an empty area of the design width.
                      LogoCase{"AbsentLogo", Feature({16}), false, true, false, 200, false, true},
                      // Stretching only applies to the book's own logo.
                      LogoCase{"StretchAlone", Feature({17}), true, true, false, 200, true, false},
                      LogoCase{"Hidden", "000000000000000200", true, false, false, 200, true, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(ReaderTest, GlyphEntriesReplaceTheDesignGlyphsOfShownAndHiddenButtons) {
  const std::string white = SolidBmp(16, 16, 0x202020, 0xFFFFFF);
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=" + Feature({1})})}, {"B1.MOXE", white}, {"B7.MOXE", white}});
  auto& form = CreateReader();
  ASSERT_TRUE(Boxes().empty());
  for (int n = 1; n <= 9; ++n) {
    // B7 belongs to a button that is hidden here, since just flag 1 is set, yet its glyph must be
    // replaced as well.
    const bool fromBook = n == 1 || n == 7;
    EXPECT_EQ(form.SpeedButton(n)->Glyph().Width(), fromBook ? 16 : Unit1::DesignGlyph(n).Width()) << n;
    EXPECT_EQ(form.SpeedButton(n)->Glyph() == Unit1::DesignGlyph(n), !fromBook) << n;
  }
  // The bottom-left colour is the transparent one.
  EXPECT_EQ(form.SpeedButton(1)->Glyph().TransparentColor(), 0xFFFFFFu);
}

// Glyphs load in button order and the first bad one ends the loading: B1 is in place, B2 raises
// the single message, and button 3 keeps its design glyph although B3 is a valid bitmap.
TEST_F(ReaderTest, BadGlyphStopsTheLaterGlyphs) {
  const std::string good = SolidBmp(8, 8, 0x00FF00, 0x00FF00);
  LoadBook({{"XSE1.MOXE", Settings({"[cSettings]", "DATA=1", "home=index.htm"})},
            {"B1.MOXE", good},
            {"B2.MOXE", "XX not a bitmap header"},
            {"B3.MOXE", good}});
  auto& form = CreateReader();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "Bitmap image is not valid.");
  EXPECT_EQ(form.SpeedButton(1)->Glyph().Width(), 8);
  EXPECT_TRUE(form.SpeedButton(3)->Glyph() == Unit1::DesignGlyph(3));
}

TEST(DesignPictures, HaveTheirDesignSizes) {
  const int sizes[9][2] = {{31, 25}, {31, 25}, {25, 24}, {22, 22}, {22, 22}, {22, 22}, {22, 22}, {22, 22}, {22, 22}};
  for (int n = 1; n <= 9; ++n) {
    const auto glyph = Unit1::DesignGlyph(n);
    EXPECT_EQ(glyph.Width(), sizes[n - 1][0]) << n;
    EXPECT_EQ(glyph.Height(), sizes[n - 1][1]) << n;
    // Something is drawn on the transparent background.
    const auto drawn = glyph.WithTransparentColor();
    int opaque = 0;
    // Pixels take four bytes each with the opacity last, so the loop starts at 3 and steps by 4.
    // The comparison adds 1 for each pixel that is not fully transparent.
    for (std::size_t i = 3; i < drawn.Pixels().size(); i += 4) opaque += drawn.Pixels()[i] != 0;
    EXPECT_GT(opaque, 10) << n;
  }
  EXPECT_EQ(Unit1::DesignLogo().Width(), 200);
  EXPECT_EQ(Unit1::DesignLogo().Height(), 48);
}

}  // namespace
}  // namespace readertest
