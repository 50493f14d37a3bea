/*
 * Decodes the bytes of a picture file into RGBA rows with gdk-pixbuf. DecodePicture gives all the
 * bytes to a loader for the stated format, closes it, takes its picture, turns it as the embedded
 * orientation says, adds alpha and copies the pixels out. Each failure gives an empty result and
 * puts the reason into problem; success leaves problem as it was.
 */
#include "pack/PictureDecoding.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>

namespace pack {

namespace {

// Drops one reference, so a pointer of the types below must own the reference it is given.
struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, GObjectUnref>;
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

// The gdk-pixbuf loader of the format.
const char* LoaderName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Bitmap:
      return "bmp";
    case PictureFormat::Png:
      return "png";
    case PictureFormat::Jpeg:
      return "jpeg";
    case PictureFormat::Gif:
      return "gif";
  }
  return "";
}

// Takes over the error: the message is copied before the error is freed, and the pointer is set to
// null so that the next GLib call can use it again. The fallback serves when there is no error or
// it has no message.
std::string TakeMessage(GError*& error, const char* fallback) {
  std::string message = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  error = nullptr;
  return message;
}

}  // namespace

bool PictureDecodersAvailable() { return true; }

std::optional<RgbaPicture> DecodePicture(const std::string& bytes, PictureFormat format,
                                         std::string& problem) {
  const auto fail = [&problem](std::string reason) -> std::optional<RgbaPicture> {
    problem = std::move(reason);
    return std::nullopt;
  };
  GError* error = nullptr;
  LoaderPtr loader(gdk_pixbuf_loader_new_with_type(LoaderName(format), &error));
  if (!loader) return fail(TakeMessage(error, "no decoder for this format is installed"));
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                               bytes.size(), &error);
  std::string writeMessage = written ? std::string() : TakeMessage(error, "damaged data");
  // The loader is closed either way; only a clean write asks how the close went.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  if (!written) return fail(writeMessage);
  if (!closed) return fail(TakeMessage(error, "the picture ends early"));
  // Borrowed: the loader keeps this reference, so it goes into no PixbufPtr.
  GdkPixbuf* frame = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!frame) return fail("no picture in it");

  const PixbufPtr oriented(gdk_pixbuf_apply_embedded_orientation(frame));
  // FALSE means that no colour is turned transparent: alpha already there is kept, and a picture
  // without it becomes opaque.
  const PixbufPtr rgba(oriented ? gdk_pixbuf_add_alpha(oriented.get(), FALSE, 0, 0, 0) : nullptr);
  if (!rgba) return fail("out of memory");

  RgbaPicture picture;
  picture.width = gdk_pixbuf_get_width(rgba.get());
  picture.height = gdk_pixbuf_get_height(rgba.get());
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* source = gdk_pixbuf_read_pixels(rgba.get());
  picture.rgba.resize(rowBytes * static_cast<std::size_t>(picture.height));
  // Copied row by row because the source may pad its rows: the stride can exceed width * 4, while
  // the result has no gaps.
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(picture.rgba.data() + rowBytes * static_cast<std::size_t>(y),
                source + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y), rowBytes);
  }
  return picture;
}

}  // namespace pack
