#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// A decoded picture: 8-bit RGBA rows, top row first, Width() * 4 bytes a row.
struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The picture formats an author may give for the toolbar and splash pictures.
enum class PictureFormat { Bitmap, Png, Jpeg, Gif };

// The format the bytes announce by their first bytes; nothing for others.
std::optional<PictureFormat> DetectPictureFormat(const std::string& bytes);

// The width and height a picture's header declares, read without decoding
// it: a Windows bitmap's information header, a PNG's IHDR chunk, a JPEG's
// first frame header, a GIF's logical screen. Nothing when the header is
// too short or damaged to say.
struct DeclaredSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};
std::optional<DeclaredSize> DeclaredPictureSize(const std::string& bytes, PictureFormat format);

// A short name for messages: "Windows bitmap", "PNG", "JPEG", "GIF".
const char* PictureFormatName(PictureFormat format);

// Whether this build holds the picture decoders. Without them (the Windows
// build) a Windows bitmap is stored unchecked and DecodePicture raises
// PackError saying that decoding is not available.
bool PictureDecodersAvailable();

// Decodes the bytes with that format's decoder alone, so that bytes of
// another kind are never handed to a decoder the author did not ask for.
// A JPEG's stored orientation is applied. When the bytes do not decode,
// answers nothing and puts the decoder's reason into problem.
std::optional<RgbaPicture> DecodePicture(const std::string& bytes, PictureFormat format,
                                         std::string& problem);

}  // namespace pack
