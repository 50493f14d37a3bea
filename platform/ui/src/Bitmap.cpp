/*
 * Loads bitmap files into RGBA pixels, top row first, and answers questions about their colours.
 * Loading checks the length, the letters and the declared size before the decoder runs, then hands
 * the result to Assign, which ensures that the pixel buffer holds exactly four bytes per pixel.
 * The pixel arithmetic in the other methods relies on that.
 */
#include "platform/ui/Bitmap.h"

#include <cstdint>
#include <stdexcept>

#include "DecodeBitmap.h"

namespace platform::ui {

namespace {

constexpr std::size_t kFileHeaderSize = 14;

// Reads from the last byte down, so 2C 01 gives 0x012C, 300. The caller ensures that at + count
// stays within bytes.
std::int64_t LittleEndian(const std::string& bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<std::int64_t>(value);
}

// The width and height the information header declares (the height's
// sign only says which row comes first); false when the header is too
// short to say, which the decoder then refuses.
bool DeclaredSize(const std::string& bytes, std::int64_t& width, std::int64_t& height) {
  if (bytes.size() < kFileHeaderSize + 4) return false;
  const std::int64_t headerSize = LittleEndian(bytes, kFileHeaderSize, 4);
  const bool core = headerSize == 12;  // the oldest header: 16-bit sizes
  const int field = core ? 2 : 4;
  // Two 16-bit fields need 22 bytes in all, two 32-bit fields 26.
  if (bytes.size() < kFileHeaderSize + 4 + 2 * static_cast<std::size_t>(field)) return false;
  width = LittleEndian(bytes, kFileHeaderSize + 4, field);
  height = LittleEndian(bytes, kFileHeaderSize + 4 + field, field);
  if (!core) {
    // LittleEndian returns an unsigned reading, so the cast restores the sign: 0xFFFFFF9C becomes
    // -100, which as a height then counts as 100. In 64 bits even the lowest 32-bit value can be
    // negated.
    width = static_cast<std::int32_t>(width);
    height = static_cast<std::int32_t>(height);
  }
  if (height < 0) height = -height;
  return true;
}

void RefuseAbsurdSize(const std::string& bytes) {
  std::int64_t width = 0;
  std::int64_t height = 0;
  if (!DeclaredSize(bytes, width, height)) return;
  if (!BitmapSizeAllowed(width, height)) throw EInvalidGraphic();
}

}  // namespace

void TBitmap::LoadFromBytes(const std::string& bytes) {
  if (bytes.size() < kFileHeaderSize) throw platform::system::EReadError();
  if (bytes[0] != 'B' || bytes[1] != 'M') throw EInvalidGraphic();
  RefuseAbsurdSize(bytes);
  // Decoded into a local first, so a refused file leaves the current picture unchanged.
  DecodedBitmap decoded = DecodeBitmap(bytes);
  Assign(decoded.width, decoded.height, std::move(decoded.rgba));
}

void TBitmap::LoadFromStream(platform::system::TMemoryStream& stream) {
  const auto start = static_cast<std::size_t>(stream.Position());
  const std::string& all = stream.Bytes();
  const std::string bytes = start < all.size() ? all.substr(start) : std::string();
  // The stream counts as read to its end even when the load below throws.
  stream.SetPosition(stream.Size());
  LoadFromBytes(bytes);
}

void TBitmap::Assign(int width, int height, std::vector<std::uint8_t> rgba) {
  // Negative sizes are refused first, since the cast to size_t would turn them into huge ones. A 2
  // by 3 picture needs 24 bytes.
  if (width < 0 || height < 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    throw std::invalid_argument("bitmap pixels do not match its size");
  }
  m_width = width;
  m_height = height;
  m_pixels = std::move(rgba);
}

void TBitmap::Clear() {
  m_width = 0;
  m_height = 0;
  m_pixels.clear();
}

std::uint32_t TBitmap::PixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) throw std::out_of_range("pixel outside the bitmap");
  // In a picture 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. The result has red in
  // the low byte and omits alpha.
  const std::uint8_t* p = m_pixels.data() + (static_cast<std::size_t>(y) * m_width + x) * 4;
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16);
}

std::uint32_t TBitmap::TransparentColor() const {
  if (Empty()) return 0;
  return PixelColor(0, m_height - 1);
}

TBitmap TBitmap::WithTransparentColor() const {
  TBitmap result = *this;
  if (Empty()) return result;
  const std::uint32_t key = TransparentColor();
  for (int y = 0; y < m_height; ++y) {
    for (int x = 0; x < m_width; ++x) {
      // Only alpha is cleared, and only in the copy, so the key comparison keeps reading unchanged
      // pixels.
      if (PixelColor(x, y) == key) result.m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4 + 3] = 0;
    }
  }
  return result;
}

}  // namespace platform::ui
