/*
 * Tells a picture's format from its first bytes, whatever the file is called, and gives the
 * format's name for messages.
 */
#include <cstring>

#include "pack/PictureDecoding.h"

namespace pack {

namespace {

// The length is tested first, so input shorter than the prefix is a plain mismatch and is not read
// past its end.
bool StartsWith(const std::string& bytes, const char* prefix, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

}  // namespace

std::optional<PictureFormat> DetectPictureFormat(const std::string& bytes) {
  // Two letters are weak evidence; PictureToBitmap checks further.
  if (StartsWith(bytes, "BM", 2)) return PictureFormat::Bitmap;
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return PictureFormat::Png;
  if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return PictureFormat::Jpeg;
  if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return PictureFormat::Gif;
  return std::nullopt;
}

const char* PictureFormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Bitmap:
      return "Windows bitmap";
    case PictureFormat::Png:
      return "PNG";
    case PictureFormat::Jpeg:
      return "JPEG";
    case PictureFormat::Gif:
      return "GIF";
  }
  return "";
}

}  // namespace pack
