/*
 * Decodes a bitmap file by letting GDI draw it onto a 32-bit canvas and reading the pixels back.
 * CheckedLayout first compares the declared sizes with the bytes present and yields the offsets
 * the rest relies on. DecodeBitmap then copies header and pixels apart, draws them with
 * StretchDIBits and reorders the channels into RGBA. Bad layouts and failed GDI calls alike raise
 * EInvalidGraphic.
 */
#include "DecodeBitmap.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ui/Bitmap.h"

namespace platform::ui {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;

// Reads little-endian whatever the alignment: bytes 28 00 00 00 (hex) give 40. The caller must
// have checked that at + 3 lies within the string.
std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t Read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// What the file declares, checked so that the system's loader never reads
// past the bytes it is given: it trusts the headers it is handed.
struct Layout {
  std::size_t infoSize = 0;  // header, masks and palette
  std::size_t pixelsAt = 0;
  int width = 0;
  int height = 0;  // of the picture, whichever row comes first
};

// Accepts the 12-byte core header and headers of 40 bytes or more. Each check comes before the
// reads or subtractions that depend on it, so their order matters.
Layout CheckedLayout(const std::string& bytes) {
  // The extra 4 bytes are the header's own size field, read next.
  if (bytes.size() < kFileHeaderSize + 4) throw EInvalidGraphic();
  const std::size_t headerSize = Read32(bytes, kFileHeaderSize);
  const bool core = headerSize == kCoreHeaderSize;
  if (!core && headerSize < kInfoHeaderSize) throw EInvalidGraphic();
  // Once the whole header is known to be present, the fixed offsets below, up to 35 bytes into it,
  // can be read.
  if (bytes.size() < kFileHeaderSize + headerSize) throw EInvalidGraphic();
  const std::size_t at = kFileHeaderSize;
  Layout layout;
  std::int64_t width = 0;
  std::int64_t height = 0;
  unsigned bitCount = 0;
  std::uint32_t compression = BI_RGB;
  std::size_t colours = 0;
  if (core) {
    width = Read16(bytes, at + 4);
    height = Read16(bytes, at + 6);
    bitCount = Read16(bytes, at + 10);
  } else {
    // Width and height are signed in this header, unlike the 16-bit core fields; the casts keep
    // negative values negative.
    width = static_cast<std::int32_t>(Read32(bytes, at + 4));
    height = static_cast<std::int32_t>(Read32(bytes, at + 8));
    bitCount = Read16(bytes, at + 14);
    compression = Read32(bytes, at + 16);
    colours = Read32(bytes, at + 32);
  }
  // A negative height marks rows stored from the top down; only the count of rows matters here.
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0) throw EInvalidGraphic();
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: throw EInvalidGraphic();
  }
  const bool runLength = compression == BI_RLE8 || compression == BI_RLE4;
  if (compression != BI_RGB && compression != BI_BITFIELDS && !runLength) throw EInvalidGraphic();
  // Each run-length scheme goes with one pixel depth.
  if ((compression == BI_RLE8 && bitCount != 8) || (compression == BI_RLE4 && bitCount != 4)) throw EInvalidGraphic();
  if (bitCount <= 8) {
    const std::size_t most = std::size_t{1} << bitCount;
    // A count of 0 means a full palette, and larger counts are cut to what the depth can index: 16
    // entries at 4 bits.
    if (colours == 0 || colours > most) colours = most;
  } else {
    colours = 0;
  }
  // The three 32-bit masks follow a 40-byte header as separate data; longer headers hold them
  // inside.
  std::size_t masks = compression == BI_BITFIELDS && headerSize == kInfoHeaderSize ? 12 : 0;
  // Core palette entries take 3 bytes, the others 4: a 4-bit picture with a 40-byte header and
  // full palette needs 40 + 16 * 4 = 104 bytes.
  layout.infoSize = headerSize + masks + colours * (core ? 3 : 4);
  layout.pixelsAt = Read32(bytes, 10);
  // The offset check also keeps bytes.size() - layout.pixelsAt below from wrapping around.
  if (kFileHeaderSize + layout.infoSize > bytes.size() || layout.pixelsAt > bytes.size()) throw EInvalidGraphic();
  if (layout.pixelsAt < kFileHeaderSize + headerSize) throw EInvalidGraphic();
  // Run-length data has no size that follows from width and height, so only plain rows are
  // measured.
  if (!runLength) {
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
    // bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    if (stride * static_cast<std::uint64_t>(height) > bytes.size() - layout.pixelsAt) throw EInvalidGraphic();
  }
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);
  return layout;
}

// A memory device context with a 32-bit picture selected into it, released
// with the object.
class Canvas {
 public:
  Canvas(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_dc = ::CreateCompatibleDC(nullptr);
    if (m_dc) m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    if (m_bitmap) m_old = ::SelectObject(m_dc, m_bitmap);
  }
  // The old object is selected back first, because GDI does not delete a bitmap properly while it
  // is selected into a context.
  ~Canvas() {
    if (m_old) ::SelectObject(m_dc, m_old);
    if (m_bitmap) ::DeleteObject(m_bitmap);
    if (m_dc) ::DeleteDC(m_dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Both are needed: m_bits shows that the picture has memory, m_old that drawing on the context
  // reaches it.
  bool Ready() const { return m_bits != nullptr && m_old != nullptr; }
  HDC Dc() const { return m_dc; }
  const std::uint8_t* Bits() const { return static_cast<const std::uint8_t*>(m_bits); }

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  void* m_bits = nullptr;
};

}  // namespace

DecodedBitmap DecodeBitmap(const std::string& bytes) {
  const Layout layout = CheckedLayout(bytes);
  // The header and palette are copied to storage aligned as the structures
  // want, the pixels to storage the loader may read to its declared end.
  std::vector<std::uint32_t> info((layout.infoSize + 3) / 4 + 1, 0);
  // The file header is left out, since GDI expects the block to begin with the info header.
  std::memcpy(info.data(), bytes.data() + kFileHeaderSize, layout.infoSize);
  const std::string pixels = bytes.substr(layout.pixelsAt);
  if (layout.infoSize >= kInfoHeaderSize) {
    // Run-length data end where the file ends, whatever the header says.
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSizeImage = static_cast<DWORD>(pixels.size());
  }
  Canvas canvas(layout.width, layout.height);
  if (!canvas.Ready()) throw EInvalidGraphic();
  const int lines = ::StretchDIBits(canvas.Dc(), 0, 0, layout.width, layout.height, 0, 0, layout.width, layout.height,
                                    pixels.data(), reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                    SRCCOPY);
  if (lines == 0 || lines == static_cast<int>(GDI_ERROR)) throw EInvalidGraphic();
  ::GdiFlush();
  DecodedBitmap result;
  result.width = layout.width;
  result.height = layout.height;
  const std::size_t count = static_cast<std::size_t>(layout.width) * layout.height;
  result.rgba.resize(count * 4);
  // GDI batches drawing calls, so this memory may be read directly only after the flush above.
  const std::uint8_t* bgrx = canvas.Bits();
  for (std::size_t i = 0; i < count; ++i) {
    // Canvas pixels are stored blue, green, red, unused: 10 20 30 0 becomes 30 20 10 255. At 32
    // bits per pixel the rows have no padding, so one index runs through the whole picture.
    result.rgba[i * 4] = bgrx[i * 4 + 2];
    result.rgba[i * 4 + 1] = bgrx[i * 4 + 1];
    result.rgba[i * 4 + 2] = bgrx[i * 4];
    result.rgba[i * 4 + 3] = 255;
  }
  return result;
}

}  // namespace platform::ui
