// Pictures given for the toolbar and the splash become the Windows bitmaps
// the reader loads; a glyph's transparency becomes its bottom-left colour.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "pack/PackError.h"
#include "pack/PictureConversion.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/SpeedButton.h"
#include "testsupport/Bitmap.h"

namespace {

using importtest::CheckerGif;
using importtest::kSeeThrough;
using importtest::Pixel;
using importtest::SavedPicture;
using pack::PictureRole;
using ::testing::HasSubstr;

// $RRGGBB to the $00BBGGRR of bitmap files.
std::uint32_t Bgr(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// The bitmap a careful author would draw for the same glyph: see-through
// pixels in one key colour, the bottom-left one among them.
std::string EquivalentBitmap(int width, int height, const std::vector<Pixel>& pixels, std::uint32_t keyRgb) {
  // The 128 cut is the one the glyph rules below expect of the converter: alpha 127 takes the key
  // colour, 128 keeps its own. The pixel order is left alone, so rows run from the top here as in
  // the Pixel lists.
  std::vector<std::uint32_t> bgr;
  for (const Pixel& p : pixels) bgr.push_back(Bgr(p.alpha < 128 ? keyRgb : p.rgb));
  return testsupport::MakeBmp(width, height, bgr);
}

// What a toolbar button draws of a glyph file.
std::vector<std::uint32_t> DrawnGlyph(const std::string& bitmapFile) {
  // The file goes through a real button, so the tests compare what is visible. Which key colour
  // the converter chose does not matter, as long as the button treats it as transparent.
  platform::ui::TBitmap bitmap;
  bitmap.LoadFromBytes(bitmapFile);
  platform::ui::TSpeedButton button;
  button.SetGlyph(bitmap);
  return importtest::DrawnPixels(button);
}

// Gives the raw pixels, key colour included, for roles where no button and no transparency rule
// comes into play.
platform::ui::TBitmap Loaded(const std::string& bitmapFile) {
  platform::ui::TBitmap bitmap;
  bitmap.LoadFromBytes(bitmapFile);
  return bitmap;
}

constexpr Pixel kClear{0x000000, 0};
constexpr Pixel kRed{0xFF0000, 255};
constexpr Pixel kBlue{0x0000FF, 255};
constexpr Pixel kWhite{0xFFFFFF, 255};
constexpr Pixel kMagenta{0xFF00FF, 255};

TEST(PictureConversion, TransparentPngGlyphDrawsLikeTheEquivalentBitmap) {
  // 3 by 2: a red and a blue mark on a clear ground, the bottom-left clear.
  const std::vector<Pixel> pixels = {kClear, kRed, kClear, kClear, kBlue, kWhite};
  // The pixel at index 3, the bottom-left one, is already clear. No row has to be added, so six
  // values (two rows of three) are expected below.
  const std::string png = SavedPicture(3, 2, pixels, "png");
  const std::string converted = pack::PictureToBitmap(png, "glyph.png", PictureRole::Glyph);
  EXPECT_EQ(converted.compare(0, 2, "BM"), 0);
  const std::vector<std::uint32_t> expected = {kSeeThrough, 0xFF0000, kSeeThrough,
                                               kSeeThrough, 0x0000FF, 0xFFFFFF};
  EXPECT_EQ(DrawnGlyph(converted), expected);
  // The hand-made bitmap uses green as its key. The converter may pick another colour: both are
  // compared after drawing, where key pixels have become kSeeThrough.
  EXPECT_EQ(DrawnGlyph(converted), DrawnGlyph(EquivalentBitmap(3, 2, pixels, 0x00FF00)));
}

TEST(PictureConversion, GlyphTransparencyRules) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<Pixel> pixels;
    // What the button draws, row by row from the top.
    std::vector<std::uint32_t> drawn;
  };
  // In the first case index 2, blue, is the opaque bottom-left pixel, so six values are drawn for
  // four pixels: the third row carries the key colour. In the second case nothing is clear, so no
  // row is added, and white, the colour at index 2, also vanishes at index 1.
  const std::vector<Case> cases = {
      {"an opaque bottom-left pixel gets a see-through row below it",
       2,
       2,
       {kClear, kRed, kBlue, kWhite},
       {kSeeThrough, 0xFF0000, 0x0000FF, 0xFFFFFF, kSeeThrough, kSeeThrough}},
      {"a picture without transparency keeps the bitmap rule: its bottom-left colour is transparent",
       2,
       2,
       {kRed, kWhite, kWhite, kBlue},
       {0xFF0000, kSeeThrough, kSeeThrough, 0x0000FF}},
      {"magenta pixels stay visible: the key colour is one the glyph does not use",
       2,
       1,
       {kClear, kMagenta},
       {kSeeThrough, 0xFF00FF}},
      {"alpha below one half is see-through, from one half on opaque",
       3,
       1,
       {kClear, Pixel{0x00FF00, 127}, Pixel{0x00FF00, 128}},
       {kSeeThrough, kSeeThrough, 0x00FF00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string png = SavedPicture(c.width, c.height, c.pixels, "png");
    // Comparing whole vectors also checks their length, which is what reveals a row added or left
    // out.
    EXPECT_EQ(DrawnGlyph(pack::PictureToBitmap(png, "g.png", PictureRole::Glyph)), c.drawn);
  }
}

// These roles have no transparent colour, so alpha is blended away. Black at alpha 128 over 240
// leaves 240 * 127 / 255, about 119.5, which rounds to 120, or 0x78.
TEST(PictureConversion, LogoAndSplashAreLaidOverTheFaceColour) {
  const std::vector<Pixel> pixels = {kClear, kRed, Pixel{0x000000, 128}};
  const std::string png = SavedPicture(3, 1, pixels, "png");
  for (const PictureRole role : {PictureRole::Logo, PictureRole::Splash}) {
    const platform::ui::TBitmap bitmap = Loaded(pack::PictureToBitmap(png, "logo.png", role));
    ASSERT_EQ(bitmap.Width(), 3);
    // A height of 1 shows that the extra row of glyphs is not added here, although the picture has
    // clear pixels.
    ASSERT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(bitmap.PixelColor(0, 0), Bgr(0xF0F0F0));
    EXPECT_EQ(bitmap.PixelColor(1, 0), Bgr(0xFF0000));
    EXPECT_EQ(bitmap.PixelColor(2, 0), Bgr(0x787878));  // black at alpha 128 over F0
  }
}

TEST(PictureConversion, EveryFormatBecomesTheBitmapTheReaderLoads) {
  const std::string gifGlyph = pack::PictureToBitmap(CheckerGif(), "checker.gif", PictureRole::Glyph);
  // Its bottom-left pixel is red, so a see-through row is added below.
  EXPECT_EQ(DrawnGlyph(gifGlyph), (std::vector<std::uint32_t>{kSeeThrough, 0xFF0000, 0xFF0000, kSeeThrough,
                                                              kSeeThrough, kSeeThrough}));

  // One flat grey keeps the loss of JPEG small, and a pixel from the middle is sampled. The low
  // byte is red in $00BBGGRR; 124 to 132 is accepted.
  const std::vector<Pixel> grey(16 * 8, Pixel{0x808080, 255});
  const platform::ui::TBitmap jpeg =
      Loaded(pack::PictureToBitmap(SavedPicture(16, 8, grey, "jpeg"), "a.jpg", PictureRole::Logo));
  ASSERT_EQ(jpeg.Width(), 16);
  ASSERT_EQ(jpeg.Height(), 8);
  const std::uint32_t middle = jpeg.PixelColor(8, 4);
  EXPECT_NEAR(static_cast<int>(middle & 0xFF), 0x80, 4);  // JPEG is lossy

  const std::string bitmap = testsupport::MakeSolidBmp(3, 2, 0x123456);
  // A file that is already a bitmap must come back byte for byte, even as a glyph.
  EXPECT_EQ(pack::PictureToBitmap(bitmap, "b.bmp", PictureRole::Glyph), bitmap);
}

TEST(PictureConversion, RefusesWhatIsNoPictureItCanRead) {
  const std::string png = SavedPicture(2, 2, {kRed, kRed, kRed, kRed}, "png");
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"plain text", "just some words", "x.pic is not a Windows bitmap file, nor a PNG, JPEG or GIF picture"},
      {"a PNG cut short", png.substr(0, png.size() / 2),
       "x.pic is not a Windows bitmap file, and it does not decode as a PNG picture"},
      {"a bitmap shorter than its header", "BM1234", "x.pic is not a Windows bitmap file (it is shorter"},
      {"a bitmap with damaged headers",
       "BM" + std::string(12, '\x7f') + std::string("\x28\0\0\0\x02\0\0\0\x02\0\0\0", 12) + std::string(40, '\x7f'),
       "x.pic is a damaged Windows bitmap file"},
      {"a GIF header alone", "GIF89a", "x.pic: Bitmap image is not valid. It is not a Windows bitmap file, and its width and height cannot be read"},
      // Sizes the reader refuses, read from the header before any decoder
      // sets aside room for the pixels.
      {"a bitmap declaring 16385 pixels a side", "BM" + std::string(12, '\0') +
                                                     std::string("\x28\0\0\0\x01\x40\0\0\x01\0\0\0", 12),
       "x.pic: Bitmap image is not valid. It declares 16385 x 1 pixels"},
      {"a PNG declaring 16000 by 16000 pixels", png.substr(0, 16) + std::string("\0\0\x3e\x80\0\0\x3e\x80", 8) + png.substr(24),
       "x.pic: Bitmap image is not valid. It declares 16000 x 16000 pixels; the reader takes at most 16384 pixels a "
       "side and 64 M pixels in all"},
      {"a JPEG declaring 9000 by 8000 pixels",
       std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x1f\x40\x23\x28\x03", 18) + std::string(20, '\0'),
       "x.pic: Bitmap image is not valid. It declares 9000 x 8000 pixels"},
      // The decoder skips stray bytes before a marker and so must the size check.
      {"a JPEG declaring 9000 by 8000 pixels after a stray byte",
       std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\x00\xFF\xFF\xC0\x00\x11\x08\x1f\x40\x23\x28\x03", 20) +
           std::string(20, '\0'),
       "x.pic: Bitmap image is not valid. It declares 9000 x 8000 pixels"},
      {"a JPEG without a frame header", std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xD9", 10),
       "x.pic: Bitmap image is not valid. It is not a Windows bitmap file, and its width and height cannot be read from its JPEG header"},
      {"a GIF declaring 65535 by 65535 pixels", std::string("GIF89a\xff\xff\xff\xff\0\0\0", 13),
       "x.pic: Bitmap image is not valid. It declares 65535 x 65535 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      pack::PictureToBitmap(c.bytes, "x.pic", PictureRole::Splash);
      ADD_FAILURE() << "no error";
    } catch (const pack::PackError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

// The bitmap written is held to the reader's limits too: a glyph as tall as
// the reader takes, see-through at its top and red at its bottom left,
// gains a see-through row.
TEST(PictureConversion, RefusesABitmapItWouldWriteTooLarge) {
  std::vector<Pixel> column(static_cast<std::size_t>(platform::ui::kLargestBitmapSide), kRed);
  column.front() = kClear;
  const std::string tallest = SavedPicture(1, static_cast<int>(platform::ui::kLargestBitmapSide), column, "png");
  EXPECT_NO_THROW(pack::PictureToBitmap(tallest, "tall.png", PictureRole::Logo));
  try {
    pack::PictureToBitmap(tallest, "tall.png", PictureRole::Glyph);
    ADD_FAILURE() << "no error";
  } catch (const pack::PackError& error) {
    EXPECT_THAT(error.what(), HasSubstr("tall.png: Bitmap image is not valid. It holds 1 x 16385 pixels"));
  }
}

}  // namespace
