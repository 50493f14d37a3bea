#include "pack/PictureConversion.h"

#include <cstdint>
#include <unordered_set>

#include "pack/FileIo.h"
#include "pack/PackError.h"
#include "platform/ui/Bitmap.h"

namespace pack {

namespace {

// Every Windows bitmap file begins with a 14-byte file header, "BM" first.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// Pixels with less alpha than this are see-through in a glyph.
constexpr std::uint8_t kOpaqueFrom = 128;
// The toolbar's and the splash window's face colour when the book sets none.
constexpr std::uint32_t kFaceRgb = 0xF0F0F0;
// The colour a glyph's see-through pixels take when no pixel has it already.
constexpr std::uint32_t kPreferredKeyRgb = 0xFF00FF;

// Packs the colour as 0xRRGGBB, the form kFaceRgb and the key colour also have. Pixels are
// numbered row by row from the top left, four bytes each.
std::uint32_t RgbAt(const RgbaPicture& picture, std::size_t pixel) {
  const std::uint8_t* p = picture.rgba.data() + pixel * 4;
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

std::uint8_t AlphaAt(const RgbaPicture& picture, std::size_t pixel) { return picture.rgba[pixel * 4 + 3]; }

// Also makes the pixel opaque, so a flattened picture has no transparency left.
void PutRgb(RgbaPicture& picture, std::size_t pixel, std::uint32_t rgb) {
  std::uint8_t* p = picture.rgba.data() + pixel * 4;
  p[0] = static_cast<std::uint8_t>(rgb >> 16);
  p[1] = static_cast<std::uint8_t>(rgb >> 8);
  p[2] = static_cast<std::uint8_t>(rgb);
  p[3] = 0xFF;
}

std::size_t PixelCount(const RgbaPicture& picture) {
  return static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
}

// A colour that no opaque pixel of the picture has.
std::uint32_t UnusedColor(const RgbaPicture& picture) {
  // Colours of see-through pixels are not collected, because the key overwrites them. The search
  // starts at the preferred key and wraps round: if 0xFF00FF is taken, 0xFF0100 is tried next, and
  // 0 follows 0xFFFFFF.
  std::unordered_set<std::uint32_t> used;
  for (std::size_t i = 0; i < PixelCount(picture); ++i)
    if (AlphaAt(picture, i) >= kOpaqueFrom) used.insert(RgbAt(picture, i));
  for (std::uint32_t step = 0; step <= 0xFFFFFF; ++step) {
    const std::uint32_t candidate = (kPreferredKeyRgb + step) & 0xFFFFFF;
    if (!used.count(candidate)) return candidate;
  }
  throw PackError("the glyph uses every colour, so none is left to stand for its transparent pixels");
}

// Makes transparency all or nothing: a pixel with alpha 127 becomes the key colour, one with alpha
// 128 keeps its own colour unblended. A glyph with no see-through pixel gets neither a key nor an
// extra row.
RgbaPicture FlattenGlyph(const RgbaPicture& picture) {
  bool seeThrough = false;
  for (std::size_t i = 0; i < PixelCount(picture) && !seeThrough; ++i)
    seeThrough = AlphaAt(picture, i) < kOpaqueFrom;

  RgbaPicture result = picture;
  if (!seeThrough) {
    for (std::size_t i = 0; i < PixelCount(result); ++i) result.rgba[i * 4 + 3] = 0xFF;
    return result;
  }
  const std::uint32_t key = UnusedColor(picture);
  for (std::size_t i = 0; i < PixelCount(result); ++i)
    PutRgb(result, i, AlphaAt(picture, i) < kOpaqueFrom ? key : RgbAt(picture, i));
  // The last row starts one width before the end: in a 16 by 16 glyph this is pixel 256 - 16 =
  // 240. If it is opaque, a full row of key colour goes below and the height becomes 17.
  const std::size_t bottomLeft = PixelCount(picture) - static_cast<std::size_t>(picture.width);
  if (AlphaAt(picture, bottomLeft) >= kOpaqueFrom) {
    // The reader takes the key from the bottom-left pixel: give it one.
    ++result.height;
    result.rgba.resize(PixelCount(result) * 4);
    for (std::size_t i = PixelCount(picture); i < PixelCount(result); ++i) PutRgb(result, i, key);
  }
  return result;
}

RgbaPicture FlattenOverFace(const RgbaPicture& picture) {
  RgbaPicture result = picture;
  for (std::size_t i = 0; i < PixelCount(result); ++i) {
    const unsigned alpha = AlphaAt(picture, i);
    std::uint32_t rgb = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      const unsigned over = (RgbAt(picture, i) >> shift) & 0xFF;
      const unsigned under = (kFaceRgb >> shift) & 0xFF;
      // Adding 127 rounds the quotient to the nearest whole number. With alpha 128, a channel of 0
      // over the face's 240 gives (0 + 240 * 127 + 127) / 255 = 120. Alpha 255 keeps the pixel's
      // value exactly, and alpha 0 gives the face colour.
      rgb |= ((over * alpha + under * (255 - alpha) + 127) / 255) << shift;
    }
    PutRgb(result, i, rgb);
  }
  return result;
}

// Low byte first, as the bitmap format wants: 0x1234 is written as 34 12.
void Put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

RgbaPicture FlattenPicture(const RgbaPicture& picture, PictureRole role) {
  if (PixelCount(picture) == 0) return picture;
  return role == PictureRole::Glyph ? FlattenGlyph(picture) : FlattenOverFace(picture);
}

std::string EncodeBitmapFile(const RgbaPicture& picture) {
  // Each row is padded to a multiple of four bytes: 5 pixels take 15 bytes, so the row takes 16.
  const std::size_t rowSize = (static_cast<std::size_t>(picture.width) * 3 + 3) / 4 * 4;
  const std::size_t dataSize = rowSize * static_cast<std::size_t>(picture.height);
  // Keeps the whole file within a signed 32-bit size, so the casts of the size fields below lose
  // nothing. The limit is subtracted from, not the size added to, so the test itself cannot
  // overflow.
  if (dataSize > 0x7FFFFFFF - kFileHeaderSize - kInfoHeaderSize)
    throw PackError("the picture is too large for a bitmap file");
  std::string out = "BM";
  Put32(out, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + dataSize));
  Put32(out, 0);
  // The pixels start at byte 54, straight after both headers, since 24-bit pixels need no colour
  // table.
  Put32(out, kFileHeaderSize + kInfoHeaderSize);
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(picture.width));
  Put32(out, static_cast<std::uint32_t>(picture.height));  // positive: the bottom row comes first
  Put16(out, 1);                                           // planes
  Put16(out, 24);                                          // bits a pixel
  Put32(out, 0);                                           // no compression
  Put32(out, static_cast<std::uint32_t>(dataSize));
  Put32(out, 2835);  // 72 dots an inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  out.reserve(out.size() + dataSize);
  // The positive height written above promises the bottom row first, while the picture holds its
  // top row first.
  for (int y = picture.height - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.rgba.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
      // A bitmap stores blue, green, red; the picture holds red, green, blue, alpha.
      out += static_cast<char>(p[2]);
      out += static_cast<char>(p[1]);
      out += static_cast<char>(p[0]);
    }
    out.resize(rowStart + rowSize, '\0');
  }
  return out;
}

namespace {

std::string RefusalStart(const std::string& origin) {
  return origin + ": " + platform::ui::EInvalidGraphic().what() + ".";
}

// The reader's own limits and the message it would show.
void RefuseSizeTheReaderRefuses(std::int64_t width, std::int64_t height, const char* how,
                                const std::string& origin) {
  if (platform::ui::BitmapSizeAllowed(width, height)) return;
  throw PackError(RefusalStart(origin) + " It " + how + " " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels; the reader takes at most " + std::to_string(platform::ui::kLargestBitmapSide) +
                  " pixels a side and " + std::to_string(platform::ui::kMostBitmapPixels >> 20) +
                  " M pixels in all");
}

// Applied to the declared size before a decoder sets aside room for the
// pixels; a picture whose header does not say is never handed to one.
void RefuseOversizedPicture(const std::string& bytes, PictureFormat format, const std::string& origin) {
  const std::optional<DeclaredSize> size = DeclaredPictureSize(bytes, format);
  if (!size) {
    throw PackError(RefusalStart(origin) + " It is " +
                    (format == PictureFormat::Bitmap ? "a damaged Windows bitmap file"
                                                     : "not a Windows bitmap file") +
                    ", and its width and height cannot be read from its " + PictureFormatName(format) + " header");
  }
  RefuseSizeTheReaderRefuses(size->width, size->height, "declares", origin);
}

}  // namespace

std::string PictureToBitmap(const std::string& bytes, const std::string& origin, PictureRole role) {
  const std::optional<PictureFormat> format = DetectPictureFormat(bytes);
  if (!format) throw PackError(origin + " is not a Windows bitmap file, nor a PNG, JPEG or GIF picture");
  if (*format == PictureFormat::Bitmap && bytes.size() < kFileHeaderSize) {
    throw PackError(origin + " is not a Windows bitmap file (it is shorter than the 14-byte file header)");
  }
  if (*format != PictureFormat::Bitmap && !PictureDecodersAvailable()) {
    throw PackError(origin + " is a " + PictureFormatName(*format) +
                    " picture: converting it into a Windows bitmap is not available in this build; "
                    "give a Windows bitmap file");
  }
  RefuseOversizedPicture(bytes, *format, origin);
  if (*format == PictureFormat::Bitmap) {
    // Decoded only to find damage now rather than when the book starts; a
    // build without the decoders leaves that to the reader.
    std::string problem;
    if (PictureDecodersAvailable() && !DecodePicture(bytes, *format, problem)) {
      throw PackError(origin + " is a damaged Windows bitmap file: " + problem);
    }
    return bytes;
  }
  std::string problem;
  const std::optional<RgbaPicture> picture = DecodePicture(bytes, *format, problem);
  if (!picture) {
    throw PackError(origin + " is not a Windows bitmap file, and it does not decode as a " +
                    PictureFormatName(*format) + " picture: " + problem);
  }
  // The decoder may find a frame of another size than the header the size
  // was read from, and a glyph may gain a row: the bitmap written is checked
  // again, so a build never stores a picture the reader refuses.
  const RgbaPicture flat = FlattenPicture(*picture, role);
  RefuseSizeTheReaderRefuses(flat.width, flat.height, "holds", origin);
  return EncodeBitmapFile(flat);
}

// The path doubles as the origin, so messages about the content name the file.
std::string ReadPictureAsBitmap(const std::string& path, PictureRole role) {
  return PictureToBitmap(ReadFileBytes(path), path, role);
}

}  // namespace pack
