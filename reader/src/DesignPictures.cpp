/*
 * Draws the toolbar's default glyphs and logo in code, pixel by pixel. A Canvas starts out filled
 * with the background colour, and each Fill call tests every pixel against a shape given as a
 * predicate, so a later fill paints over an earlier one. Bitmap() then turns the finished canvas
 * into opaque RGBA bytes. Nothing is kept between calls: each one builds its picture anew.
 */
#include "reader/DesignPictures.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

namespace Unit1 {
namespace {

struct Size {
  int width;
  int height;
};

// Button n's glyph size, n from 1.
constexpr std::array<Size, 9> kGlyphSizes{{{31, 25}, {31, 25}, {25, 24}, {22, 22}, {22, 22}, {22, 22}, {22, 22},
                                           {22, 22}, {22, 22}}};

// The glyphs are drawn with a small palette, as a 256-colour design would be.
constexpr std::uint32_t kBackground = 0xFF00FF;  // magenta: never part of a shape
constexpr std::uint32_t kInk = 0x3C3C3C;
constexpr std::uint32_t kAccent = 0x2E7D32;
constexpr std::uint32_t kWarn = 0xC62828;

class Canvas {
 public:
  Canvas(int width, int height) : m_width(width), m_height(height), m_rgb(width * height, kBackground) {}

  void Plot(int x, int y, std::uint32_t rgb) {
    // Points off the canvas are dropped; without the test, x = -1 would land on the last pixel of
    // the row before.
    if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_rgb[y * m_width + x] = rgb;
  }
  // Every pixel whose centre the predicate accepts, in coordinates from the centre.
  void Fill(const std::function<bool(double, double)>& inside, std::uint32_t rgb) {
    // With an even side the centre falls between two pixels: width 22 gives cx = 10.5, so x is
    // never 0, while width 31 gives 15 and whole numbers.
    const double cx = (m_width - 1) / 2.0;
    const double cy = (m_height - 1) / 2.0;
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x)
        if (inside(x - cx, y - cy)) Plot(x, y, rgb);
  }
  platform::ui::TBitmap Bitmap() const {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(m_rgb.size() * 4);
    for (std::uint32_t rgb : m_rgb) {
      // The casts keep the low eight bits of each shift: 0x2E7D32 becomes 2E, 7D, 32 and then FF.
      rgba.push_back(static_cast<std::uint8_t>(rgb >> 16));
      rgba.push_back(static_cast<std::uint8_t>(rgb >> 8));
      rgba.push_back(static_cast<std::uint8_t>(rgb));
      rgba.push_back(0xFF);
    }
    platform::ui::TBitmap bitmap;
    bitmap.Assign(m_width, m_height, std::move(rgba));
    return bitmap;
  }

 private:
  int m_width;
  int m_height;
  std::vector<std::uint32_t> m_rgb;
};

// An arrow pointing left (direction -1) or right (+1).
bool Arrow(double x, double y, int direction, double half) {
  // Mirrors x so that one shape serves both directions: ax grows towards the tip.
  const double ax = x * direction;
  // The head narrows to nothing at ax = half + 1; with half = 11.5 the limit at ax = 12 is 0.46,
  // which leaves one pixel as the tip.
  if (ax >= 0) return std::abs(y) <= half - ax * half / (half + 1);
  return ax >= -half && std::abs(y) <= half / 3;
}

bool Ring(double x, double y, double outer, double inner) {
  const double r = std::hypot(x, y);
  return r <= outer && r >= inner;
}

}  // namespace

platform::ui::TBitmap DesignGlyph(int n) {
  if (n < 1 || n > 9) throw std::out_of_range("a toolbar glyph is numbered 1 to 9");
  const Size size = kGlyphSizes[static_cast<std::size_t>(n - 1)];
  Canvas canvas(size.width, size.height);
  // Leaves a margin of one pixel on the shorter side: 31 by 25 gives 11.5, 22 by 22 gives 10.
  const double half = std::min(size.width, size.height) / 2.0 - 1;
  switch (n) {
    case 1: canvas.Fill([&](double x, double y) { return Arrow(x, y, -1, half); }, kAccent); break;
    case 2: canvas.Fill([&](double x, double y) { return Arrow(x, y, 1, half); }, kAccent); break;
    case 3:
      // The ring leaves out its upper right quarter, and the triangle of the next fill goes there.
      canvas.Fill([&](double x, double y) { return Ring(x, y, half, half - 3) && !(x > 0 && y < 0); }, kAccent);
      canvas.Fill([&](double x, double y) { return x >= 0 && x <= half && y <= 0 && y >= -half + x; }, kAccent);
      break;
    case 4:
      canvas.Fill([&](double x, double y) { return y <= 0 && std::abs(x) <= half + y; }, kInk);
      canvas.Fill([&](double x, double y) { return y > 0 && y <= half && std::abs(x) <= half * 0.7; }, kInk);
      break;
    // A diamond that reaches 14 from the centre when half is 10; the canvas ends at 10.5, which
    // cuts off its four points and leaves eight sides.
    case 5: canvas.Fill([&](double x, double y) { return std::abs(x) + std::abs(y) <= half * 1.4; }, kWarn); break;
    case 6:
      canvas.Fill([&](double x, double y) { return Ring(x + 3, y + 3, half * 0.6, half * 0.6 - 3); }, kInk);
      canvas.Fill([&](double x, double y) { return x > 1 && y > 1 && std::abs(x - y) <= 1.5 && x < half; }, kInk);
      break;
    case 7:
      canvas.Fill([&](double x, double y) { return std::abs(x) <= half && y >= -half / 3 && y <= half / 2; }, kInk);
      canvas.Fill([&](double x, double y) { return std::abs(x) <= half / 2 && y >= -half && y < -half / 3; }, kInk);
      break;
    case 8:
      canvas.Fill([&](double x, double y) { return Ring(x, y, half, half - 2.5); }, kAccent);
      canvas.Fill([&](double x, double y) { return std::abs(x) <= 1.5 && y >= -half / 4 && y <= half / 2; }, kAccent);
      canvas.Fill([&](double x, double y) { return std::hypot(x, y + half / 2) <= 1.8; }, kAccent);
      break;
    case 9:
      // Taking absolute values folds the four quarters into one, so a single test draws both
      // diagonals.
      canvas.Fill([&](double x, double y) { return std::abs(std::abs(x) - std::abs(y)) <= 1.5 && std::abs(x) <= half; },
                  kWarn);
      break;
  }
  return canvas.Bitmap();
}

platform::ui::TBitmap DesignLogo() {
  constexpr int kWidth = 200;
  constexpr int kHeight = 48;
  Canvas canvas(kWidth, kHeight);
  // Covers the magenta everywhere, so this colour becomes the logo's background.
  canvas.Fill([](double, double) { return true; }, 0xF5F0E6);
  // An open book: two pages with a spine, and lines of text on each page.
  canvas.Fill([](double x, double y) { return std::abs(y) <= 16 && x >= -96 && x <= -44; }, 0xFFFFFF);
  // The pages run from -96 to -44, so their middle, and the spine, is at -70.
  canvas.Fill([](double x, double y) { return std::abs(y) <= 18 && std::abs(x + 70) <= 1; }, kInk);
  for (int line = -12; line <= 12; line += 6)
    canvas.Fill([line](double x, double y) { return std::abs(y - line) < 1 && std::abs(x + 70) > 4 && x > -92 && x < -48; },
                0x8D6E63);
  canvas.Fill([](double x, double y) { return std::abs(y) <= 3 && x >= -36 && x <= 96; }, kAccent);
  return canvas.Bitmap();
}

}  // namespace Unit1
