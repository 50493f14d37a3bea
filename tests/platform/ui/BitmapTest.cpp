/*
 * Feeds BMP bytes to TBitmap and checks either the error raised or the picture that results.
 * Malformed input is mostly made by cutting or patching one good 4 by 3 picture, and the expected
 * error depends on how far loading gets before it fails. The other tests build pictures of known
 * pixels and compare size, colours and alpha after loading. Colours are written with red in the
 * low byte, and pixel lists run from the top row down, so list index y * width + x belongs to
 * column x of row y.
 */
#include <gtest/gtest.h>

#include "testsupport/Bitmap.h"
#if !defined(_WIN32)
#include "testsupport/ChildMemory.h"
#endif
#include "platform/system/Exception.h"
#include "platform/system/MemoryStream.h"
#include "platform/ui/Bitmap.h"

namespace {

using platform::ui::EInvalidGraphic;
using platform::ui::TBitmap;

// The error depends on length first: 13 bytes end in ReadError, while the first 14 bytes of the
// same picture pass the read and end in InvalidGraphic.
enum class Expect { ReadError, InvalidGraphic };

struct BadBitmapCase {
  const char* name;
  // A std::string because some inputs hold zero bytes. A literal with embedded zeros needs its
  // length given, as the 16 of the PNG case, or it would be cut at the first zero.
  std::string bytes;
  Expect expect;
};

class BadBitmap : public testing::TestWithParam<BadBitmapCase> {};

TEST_P(BadBitmap, RaisesTheSystemsError) {
  TBitmap bitmap;
  const auto& c = GetParam();
  // Caught by hand rather than with EXPECT_THROW because the message text is checked too. An
  // exception of another type leaves the test body and fails the test.
  if (c.expect == Expect::ReadError) {
    try {
      bitmap.LoadFromBytes(c.bytes);
      FAIL() << "no error";
    } catch (const platform::system::EReadError& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
  } else {
    try {
      bitmap.LoadFromBytes(c.bytes);
      FAIL() << "no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "Bitmap image is not valid");
    }
  }
  // A failed load must leave no half-read picture behind.
  EXPECT_TRUE(bitmap.Empty());
}

const std::string kValid = testsupport::MakeSolidBmp(4, 3, 0x00FF00);

// A small bitmap whose information header declares another size; its pixel
// data stay those of a 4 by 3 picture.
std::string Declaring(std::int64_t width, std::int64_t height) {
  std::string bytes = kValid;
  for (int i = 0; i < 4; ++i) {
    // In a BMP the width is at byte 18 and the height at byte 22, each 32 bits, low byte first.
    // Going through an unsigned type keeps the two's complement bits of a negative height: -16385
    // is written as FF BF FF FF. A negative height means the top row is stored first.
    bytes[18 + i] = static_cast<char>(static_cast<std::uint64_t>(width) >> (8 * i));
    bytes[22 + i] = static_cast<char>(static_cast<std::uint64_t>(height) >> (8 * i));
  }
  return bytes;
}

// The size cases sit just past each limit: 16385 is one over the longest side, and 8192 by 8193
// keeps both sides legal but comes to 67,117,056 pixels, one row of 8192 over 64 Mi.
INSTANTIATE_TEST_SUITE_P(
    Loader, BadBitmap,
    testing::Values(
        BadBitmapCase{"Empty", "", Expect::ReadError},
        // Shorter than the file header, even though it starts right.
        BadBitmapCase{"ThirteenBytesOfABitmap", kValid.substr(0, 13), Expect::ReadError},
        BadBitmapCase{"OneLetter", "B", Expect::ReadError},
        // Long enough, wrong letters: the header check comes after the read.
        BadBitmapCase{"PngSignature", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), Expect::InvalidGraphic},
        BadBitmapCase{"LowerCaseBm", "bm" + kValid.substr(2), Expect::InvalidGraphic},
        BadBitmapCase{"HeaderOnly", kValid.substr(0, 14), Expect::InvalidGraphic},
        BadBitmapCase{"GarbageAfterBm", "BM" + std::string(40, '\x7f'), Expect::InvalidGraphic},
        // Absurd declared sizes are refused before the decoder makes room for them.
        BadBitmapCase{"SixteenMillionPixelsWide", Declaring(16777240, 24), Expect::InvalidGraphic},
        BadBitmapCase{"WiderThan16384", Declaring(16385, 1), Expect::InvalidGraphic},
        BadBitmapCase{"TallerThan16384TopRowFirst", Declaring(1, -16385), Expect::InvalidGraphic},
        BadBitmapCase{"MoreThan64MPixels", Declaring(8192, 8193), Expect::InvalidGraphic}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapLoader, ReportsSizeAndPixelsTopRowFirst) {
  // 3 by 2: top row red, green, blue; bottom row white, black, grey.
  const std::vector<std::uint32_t> pixels = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000, 0x808080};
  TBitmap bitmap;
  bitmap.LoadFromBytes(testsupport::MakeBmp(3, 2, pixels));
  ASSERT_EQ(bitmap.Width(), 3);
  ASSERT_EQ(bitmap.Height(), 2);
  for (int y = 0; y < 2; ++y) {
    // Row 1, column 0 must be pixels[3], white. A picture turned upside down would give red there.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap.PixelColor(x, y), pixels[y * 3 + x]) << x << "," << y;
  }
}

TEST(BitmapLoader, TheLargestSidesStillLoad) {
  // The accepted end of the side limit, whose refused end is 16385 in the table above. Width and
  // height are tried separately, each with the other side at 1 to keep the pixel count small.
  for (const auto& [w, h] : {std::pair{16384, 1}, std::pair{1, 16384}}) {
    TBitmap bitmap;
    bitmap.LoadFromBytes(testsupport::MakeSolidBmp(w, h, 0x123456));
    EXPECT_EQ(bitmap.Width(), w);
    EXPECT_EQ(bitmap.Height(), h);
  }
}

#if defined(_WIN32)
TEST(BitmapLoader, AnAbsurdSizeIsRefusedWithoutTheMemoryItDeclares) {
  GTEST_SKIP() << "the memory of the work is measured in a forked child, and Windows has no fork";
}
#else
TEST(BitmapLoader, AnAbsurdSizeIsRefusedWithoutTheMemoryItDeclares) {
  // 1,782 bytes declaring 16,777,240 by 24 pixels: 1.6 GB of pixels.
  std::string bytes = Declaring(16777240, 24);
  bytes.resize(1782, '\0');
  // Run in a child process so that the memory measured is that of this load and not of earlier
  // tests. A load that raises nothing would answer "loaded".
  const auto outcome = testsupport::RunInChild([&bytes] {
    TBitmap bitmap;
    bitmap.LoadFromBytes(bytes);
    return std::string("loaded");
  });
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.answer, "exception: Bitmap image is not valid");
  // 64 MiB is about a 24th of what the declared pixels would take, so making room for them before
  // refusing the size would show here.
  EXPECT_LT(outcome.peakGrowthBytes, testsupport::MemoryLimit(std::size_t{64} << 20));
}
#endif

TEST(BitmapLoader, DesignSizesSurviveLoading) {
  struct Size {
    int w, h;
  };
  // Several of these sides are odd or no multiple of four, as 31, 25 and 22 are. They must come
  // back exact, although BMP rows are padded to four bytes in the file.
  for (const Size s : {Size{31, 25}, Size{25, 24}, Size{22, 22}, Size{200, 48}, Size{1, 1}}) {
    TBitmap bitmap;
    bitmap.LoadFromBytes(testsupport::MakeSolidBmp(s.w, s.h, 0x123456));
    EXPECT_EQ(bitmap.Width(), s.w);
    EXPECT_EQ(bitmap.Height(), s.h);
  }
}

TEST(BitmapLoader, StreamLoadReadsFromItsPosition) {
  platform::system::TMemoryStream stream;
  const std::string bytes = "xx" + testsupport::MakeSolidBmp(5, 7, 0);
  stream.Write(bytes.data(), bytes.size());
  // Position 2 is just past the "xx". Read from 0, the data would not begin with "BM" and would be
  // refused.
  stream.SetPosition(2);
  TBitmap bitmap;
  bitmap.LoadFromStream(stream);
  EXPECT_EQ(bitmap.Width(), 5);
  EXPECT_EQ(bitmap.Height(), 7);
}

TEST(GlyphTransparency, BottomLeftColourBecomesTransparentEverywhere) {
  constexpr std::uint32_t W = 0xFFFFFF, R = 0x0000FF;
  // The bottom-left pixel is white; so are two others.
  const std::vector<std::uint32_t> pixels = {W, R, R,
                                             R, W, R,
                                             W, R, R};
  TBitmap glyph;
  glyph.LoadFromBytes(testsupport::MakeBmp(3, 3, pixels));
  EXPECT_EQ(glyph.TransparentColor(), W);
  const TBitmap drawn = glyph.WithTransparentColor();
  for (int i = 0; i < 9; ++i) {
    // Four bytes to a pixel with alpha last, so pixel 4 has its alpha at byte 19. Pixels 0, 4 and
    // 6 are white and must come out as 0, the rest as 255.
    const std::uint8_t alpha = drawn.Pixels()[static_cast<std::size_t>(i) * 4 + 3];
    EXPECT_EQ(alpha, pixels[i] == W ? 0 : 255) << "pixel " << i;
  }
}

TEST(GlyphTransparency, KeyIsTheBottomLeftNotTheTopLeft) {
  constexpr std::uint32_t A = 0x112233, B = 0x445566;
  TBitmap glyph;
  // B stands at the bottom left alone. Taking the key from the top left would give A and make the
  // other three pixels transparent instead.
  glyph.LoadFromBytes(testsupport::MakeBmp(2, 2, {A, A, B, A}));
  EXPECT_EQ(glyph.TransparentColor(), B);
  const TBitmap drawn = glyph.WithTransparentColor();
  EXPECT_EQ(drawn.Pixels()[3], 255);
  EXPECT_EQ(drawn.Pixels()[2 * 4 + 3], 0);
}

}  // namespace
