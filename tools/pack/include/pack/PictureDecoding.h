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
