#include <cstdint>
#include <cstring>

#include "pack/PictureDecoding.h"

namespace pack {

namespace {

// The length is tested first, so input shorter than the prefix is a plain mismatch and is not read
// past its end.
bool StartsWith(const std::string& bytes, const char* prefix, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

std::int64_t Number(const std::string& bytes, std::size_t at, int count, bool bigEndian) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t index = bigEndian ? at + i : at + count - 1 - i;
    value = (value << 8) | static_cast<unsigned char>(bytes[index]);
  }
  return static_cast<std::int64_t>(value);
}

// As the reader reads it: the oldest header (12 bytes) has 16-bit sizes,
// the others signed 32-bit ones; the height's sign only says which row
// comes first.
std::optional<DeclaredSize> BitmapSize(const std::string& bytes) {
  constexpr std::size_t kInfo = 14;
  if (bytes.size() < kInfo + 4) return std::nullopt;
  const bool core = Number(bytes, kInfo, 4, false) == 12;
  const int field = core ? 2 : 4;
  if (bytes.size() < kInfo + 4 + 2 * static_cast<std::size_t>(field)) return std::nullopt;
  DeclaredSize size{Number(bytes, kInfo + 4, field, false), Number(bytes, kInfo + 4 + field, field, false)};
  if (!core) {
    size.width = static_cast<std::int32_t>(size.width);
    size.height = static_cast<std::int32_t>(size.height);
  }
  if (size.height < 0) size.height = -size.height;
  return size;
}

// The IHDR chunk comes first: length, "IHDR", width, height.
std::optional<DeclaredSize> PngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return std::nullopt;
  return DeclaredSize{Number(bytes, 16, 4, true), Number(bytes, 20, 4, true)};
}

// Markers are walked to the first start-of-frame: FFC0 to FFCF but for
// FFC4 (Huffman tables), FFC8 (reserved) and FFCC (arithmetic coding).
// Bytes other than 0xFF between markers are skipped, and so are 0xFF fill
// bytes and a stuffed FF00, as the decoder skips them: a stray byte must
// not hide the frame header the decoder will find.
std::optional<DeclaredSize> JpegSize(const std::string& bytes) {
  std::size_t at = 2;
  while (at < bytes.size()) {
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) != 0xFF) ++at;
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) ++at;
    if (at >= bytes.size()) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(bytes[at]);
    const std::size_t segment = at + 1;  // just past the marker
    if (marker == 0x00) {
      at = segment;  // a stuffed zero, no marker
      continue;
    }
    if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
      at = segment;  // markers without a segment
      continue;
    }
    if (marker == 0xD9) return std::nullopt;  // the end of the picture, no frame seen
    if (segment + 2 > bytes.size()) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(Number(bytes, segment, 2, true));
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (segment + 7 > bytes.size()) return std::nullopt;
      return DeclaredSize{Number(bytes, segment + 5, 2, true), Number(bytes, segment + 3, 2, true)};
    }
    if (length < 2) return std::nullopt;
    at = segment + length;
  }
  return std::nullopt;
}

std::optional<DeclaredSize> GifSize(const std::string& bytes) {
  if (bytes.size() < 10) return std::nullopt;
  return DeclaredSize{Number(bytes, 6, 2, false), Number(bytes, 8, 2, false)};
}

}  // namespace

std::optional<DeclaredSize> DeclaredPictureSize(const std::string& bytes, PictureFormat format) {
  switch (format) {
    case PictureFormat::Bitmap:
      return BitmapSize(bytes);
    case PictureFormat::Png:
      return PngSize(bytes);
    case PictureFormat::Jpeg:
      return JpegSize(bytes);
    case PictureFormat::Gif:
      return GifSize(bytes);
  }
  return std::nullopt;
}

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
