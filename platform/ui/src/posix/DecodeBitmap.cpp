/*
 * Turns bitmap bytes into tightly packed RGBA rows through gdk-pixbuf. The bytes go through a
 * loader fixed to the bitmap format, the picture gets an alpha channel, and its rows are copied
 * without padding. A failure at any of these library steps raises EInvalidGraphic.
 */
#include "DecodeBitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>

#include "platform/ui/Bitmap.h"

namespace platform::ui {

namespace {

// Lets unique_ptr drop one reference on each way out, exceptions included.
struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, GObjectUnref>;
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// Decodes with the bitmap loader alone, so that bytes of another picture
// format are refused like any other invalid bitmap.
PixbufPtr DecodeWithBitmapLoader(const std::string& bytes) {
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
  // Only the fact of failure is passed on, so the error's details are freed before the throw
  // below.
  if (error) g_error_free(error);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!written || !closed || !pixbuf) throw EInvalidGraphic();
  // The loader owns the pixbuf it returns, so a reference of our own keeps it alive once the
  // loader is released on return.
  return PixbufPtr(GDK_PIXBUF(g_object_ref(pixbuf)));
}

}  // namespace

DecodedBitmap DecodeBitmap(const std::string& bytes) {
  const PixbufPtr decoded = DecodeWithBitmapLoader(bytes);
  // Makes four bytes per pixel certain, as the row size below assumes; FALSE means no colour is
  // turned transparent.
  const PixbufPtr rgba(gdk_pixbuf_add_alpha(decoded.get(), FALSE, 0, 0, 0));
  if (!rgba) throw EInvalidGraphic();
  DecodedBitmap result;
  result.width = gdk_pixbuf_get_width(rgba.get());
  result.height = gdk_pixbuf_get_height(rgba.get());
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* source = gdk_pixbuf_read_pixels(rgba.get());
  const std::size_t row = static_cast<std::size_t>(result.width) * 4;
  result.rgba.resize(row * result.height);
  for (int y = 0; y < result.height; ++y) {
    // Rows are copied one by one because the stride may exceed the row's width * 4 bytes, and the
    // last row need not have its padding allocated.
    std::memcpy(result.rgba.data() + static_cast<std::size_t>(y) * row, source + static_cast<std::size_t>(y) * stride,
                row);
  }
  return result;
}

}  // namespace platform::ui
