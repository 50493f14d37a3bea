#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/Exception.h"
#include "platform/system/MemoryStream.h"

namespace platform::ui {

// "Bitmap image is not valid": bytes that are not a Windows bitmap file.
class EInvalidGraphic : public platform::system::Exception {
 public:
  EInvalidGraphic() : Exception("Bitmap image is not valid") {}
  const char* ClassName() const noexcept override { return "EInvalidGraphic"; }
};

// Sizes no picture of a book comes near. The decoder makes room for the
// declared size before it reads a pixel, so a few bytes declaring more
// would take gigabytes: a bitmap declaring more is refused with
// EInvalidGraphic before it is decoded.
constexpr std::int64_t kLargestBitmapSide = 16384;
constexpr std::int64_t kMostBitmapPixels = std::int64_t{64} << 20;
inline bool BitmapSizeAllowed(std::int64_t width, std::int64_t height) {
  return width <= kLargestBitmapSide && height <= kLargestBitmapSide && width * height <= kMostBitmapPixels;
}

// A picture held as 8-bit RGBA rows, top row first. An empty bitmap is 0 by 0.
class TBitmap {
 public:
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Empty() const { return m_width == 0 || m_height == 0; }
  // RGBA bytes, Width() * 4 per row.
  const std::vector<std::uint8_t>& Pixels() const { return m_pixels; }

  // Loads a Windows bitmap file from its first byte. Raises EReadError when
  // the bytes are shorter than the 14-byte file header and EInvalidGraphic
  // when they do not begin with "BM" or do not decode.
  void LoadFromBytes(const std::string& bytes);
  // Loads from the stream's position to its end.
  void LoadFromStream(platform::system::TMemoryStream& stream);
  void Assign(int width, int height, std::vector<std::uint8_t> rgba);
  void Clear();

  // $00BBGGRR of a pixel; x, y from the top-left corner.
  std::uint32_t PixelColor(int x, int y) const;
  // The colour a glyph treats as transparent: its bottom-left pixel's.
  std::uint32_t TransparentColor() const;
  // A copy whose pixels of the transparent colour have alpha 0.
  TBitmap WithTransparentColor() const;

  bool operator==(const TBitmap&) const = default;

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<std::uint8_t> m_pixels;
};

}  // namespace platform::ui
