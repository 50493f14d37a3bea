/*
 * Makes picture files in memory and turns a button's drawn glyph into plain numbers, so tests can
 * compare input and result without files on disk. PNG and JPEG come from gdk-pixbuf, while the GIF
 * is put together byte by byte. Pixels are listed row by row from the top on the way in and on the
 * way out.
 */
#include "PictureFixtures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <stdexcept>

namespace importtest {

std::string SavedPicture(int width, int height, const std::vector<Pixel>& pixels, const char* format) {
  // JPEG has no alpha: its fixture is saved without one.
  const bool alpha = std::string(format) != "jpeg";
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  const int channels = alpha ? 4 : 3;
  guchar* data = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel& p = pixels[static_cast<std::size_t>(y * width + x)];
      // Rows may be padded, so a row starts at a multiple of the stride, not of width * channels.
      guchar* out = data + y * stride + x * channels;
      out[0] = static_cast<guchar>(p.rgb >> 16);
      out[1] = static_cast<guchar>(p.rgb >> 8);
      out[2] = static_cast<guchar>(p.rgb);
      if (alpha) out[3] = p.alpha;
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const gboolean ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, &error, nullptr);
  // Released before the result is looked at, so the failure path does not leak it.
  g_object_unref(pixbuf);
  if (!ok) {
    const std::string message = error ? error->message : "unknown";
    if (error) g_error_free(error);
    throw std::runtime_error("cannot save the fixture: " + message);
  }
  // The size is passed because picture data contains zero bytes.
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

std::string CheckerGif() {
  std::string gif = "GIF89a";
  gif += std::string("\x02\x00\x02\x00\x80\x00\x00", 7);      // size, a 2-colour table follows
  gif += std::string("\xFF\xFF\xFF\xFF\x00\x00", 6);          // white, red
  gif += std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);  // colour 0 is transparent
  gif += std::string("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00", 10);
  // Codes of 3 bits, a clear code before each pair so the width never grows:
  // clear(4) 0 1 clear(4) 1 0 end(5), packed from the lowest bit.
  const unsigned codes[] = {4, 0, 1, 4, 1, 0, 5};
  std::uint32_t bits = 0;
  int count = 0;
  for (unsigned code : codes) {
    bits |= code << count;
    count += 3;
  }
  std::string data;
  // Seven codes make 21 bits, 0x141844, stored as the three bytes 44 18 14; the last is padded
  // with zero bits.
  for (int i = 0; i < count; i += 8) data += static_cast<char>((bits >> i) & 0xFF);
  gif += '\x02';  // smallest code size
  gif += static_cast<char>(data.size());
  gif += data;
  gif += std::string("\x00\x3B", 2);
  return gif;
}

std::vector<std::uint32_t> DrawnPixels(const platform::ui::TSpeedButton& button) {
  const platform::ui::TBitmap drawn = button.DrawnGlyph();
  std::vector<std::uint32_t> pixels;
  const auto& rgba = drawn.Pixels();
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    // A colour leaves the top byte zero, so even white, 0x00FFFFFF, differs from kSeeThrough.
    pixels.push_back(rgba[i + 3] == 0
                         ? kSeeThrough
                         : (std::uint32_t{rgba[i]} << 16) | (std::uint32_t{rgba[i + 1]} << 8) | rgba[i + 2]);
  }
  return pixels;
}

}  // namespace importtest
