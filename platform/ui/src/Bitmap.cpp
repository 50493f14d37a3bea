#include "platform/ui/Bitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace platform::ui {

namespace {

constexpr std::size_t kFileHeaderSize = 14;

// Sizes no picture of a book comes near. The decoder makes room for the
// declared size before it reads a pixel, so a few bytes declaring more
// would take gigabytes.
constexpr std::int64_t kLargestSide = 16384;
constexpr std::int64_t kMostPixels = std::int64_t{64} << 20;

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
  if (bytes.size() < kFileHeaderSize + 4 + 2 * static_cast<std::size_t>(field)) return false;
  width = LittleEndian(bytes, kFileHeaderSize + 4, field);
  height = LittleEndian(bytes, kFileHeaderSize + 4 + field, field);
  if (!core) {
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
  if (width > kLargestSide || height > kLargestSide || width * height > kMostPixels) throw EInvalidGraphic();
}

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, GObjectUnref>;
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// Decodes with the bitmap loader alone, so that bytes of another picture
// format are refused like any other invalid bitmap.
PixbufPtr DecodeBitmap(const std::string& bytes) {
  GError* error = nullptr;
  LoaderPtr loader(gdk_pixbuf_loader_new_with_type("bmp", &error));
  if (!loader) {
    if (error) g_error_free(error);
    throw EInvalidGraphic();
  }
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                               bytes.size(), &error);
  // The loader must be closed either way; a failed write already set the error.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  if (error) g_error_free(error);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!written || !closed || !pixbuf) throw EInvalidGraphic();
  return PixbufPtr(GDK_PIXBUF(g_object_ref(pixbuf)));
}

}  // namespace

void TBitmap::LoadFromBytes(const std::string& bytes) {
  if (bytes.size() < kFileHeaderSize) throw platform::system::EReadError();
  if (bytes[0] != 'B' || bytes[1] != 'M') throw EInvalidGraphic();
  RefuseAbsurdSize(bytes);
  const PixbufPtr decoded = DecodeBitmap(bytes);
  const PixbufPtr rgba(gdk_pixbuf_add_alpha(decoded.get(), FALSE, 0, 0, 0));
  if (!rgba) throw EInvalidGraphic();
  const int width = gdk_pixbuf_get_width(rgba.get());
  const int height = gdk_pixbuf_get_height(rgba.get());
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* source = gdk_pixbuf_read_pixels(rgba.get());
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width * 4, source + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(width) * 4);
  }
  Assign(width, height, std::move(pixels));
}

void TBitmap::LoadFromStream(platform::system::TMemoryStream& stream) {
  const auto start = static_cast<std::size_t>(stream.Position());
  const std::string& all = stream.Bytes();
  const std::string bytes = start < all.size() ? all.substr(start) : std::string();
  stream.SetPosition(stream.Size());
  LoadFromBytes(bytes);
}

void TBitmap::Assign(int width, int height, std::vector<std::uint8_t> rgba) {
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
      if (PixelColor(x, y) == key) result.m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4 + 3] = 0;
    }
  }
  return result;
}

}  // namespace platform::ui
