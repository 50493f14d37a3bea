/*
 * Copies a rectangle of the screen into memory through GDI and writes such copies as PNG files,
 * with zlib doing the packing and the checksums. CaptureScreen fills a ScreenPicture, whose pixels
 * Count then tests by screen coordinates. SavePicture turns the same pixels into PNG rows, packs
 * them and wraps them in chunks.
 */
#include "Screen.h"

#include <windows.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace win32test {

namespace {

// PNG stores its integers high byte first: 640 goes out as 00 00 02 80.
void PutBig32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers the type and the data, so both are
// joined before crc32 runs.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBig32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::filesystem::path Artifacts() {
  const char* binary = std::getenv("QUILLBOOK_BINARY_DIR");
  // The build folder is a Unix path; Wine's drive Z: is the root.
  std::filesystem::path folder = std::filesystem::path(binary ? std::string("Z:") + binary : ".") / "test-artifacts";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

// The rectangle is clipped to the captured area, so At never reads outside the pixels; without an
// overlap the count is 0.
int ScreenPicture::Count(const platform::ui::TRect& inside, const std::function<bool(std::uint32_t)>& match) const {
  int count = 0;
  for (int y = std::max(inside.Top, area.Top); y < std::min(inside.Bottom, area.Bottom); ++y)
    for (int x = std::max(inside.Left, area.Left); x < std::min(inside.Right, area.Right); ++x)
      if (match(At(x, y))) ++count;
  return count;
}

ScreenPicture CaptureScreen(const platform::ui::TRect& area) {
  ScreenPicture picture;
  picture.area = area;
  const int width = area.Width();
  const int height = area.Height();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory, the order At expects.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.Left, area.Top, SRCCOPY);
  // GDI may batch its calls, so the copy must be finished before the bits are read directly.
  GdiFlush();
  const auto* bgrx = static_cast<const std::uint8_t*>(bits);
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Four bytes a pixel leave no padding between rows. Bytes 33 66 CC (blue, green, red) become
  // 0x3366CC.
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = bgrx[i * 4 + 2] | (bgrx[i * 4 + 1] << 8) | (bgrx[i * 4] << 16);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return picture;
}

void SavePicture(const ScreenPicture& picture, const std::string& name) {
  const int width = picture.area.Width();
  const int height = picture.area.Height();
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < width; ++x) {
      const std::uint32_t color = picture.pixels[static_cast<std::size_t>(y) * width + x];
      raw += static_cast<char>(color & 0xFF);
      raw += static_cast<char>((color >> 8) & 0xFF);
      raw += static_cast<char>((color >> 16) & 0xFF);
    }
  }
  // The worst-case size goes in; compress replaces it with the size used, to which the buffer is
  // then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK)
    throw std::runtime_error("cannot pack the picture");
  packed.resize(packedSize);
  std::string header;
  PutBig32(header, static_cast<std::uint32_t>(width));
  PutBig32(header, static_cast<std::uint32_t>(height));
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  std::ofstream(Artifacts() / name, std::ios::binary) << png;
}

}  // namespace win32test
