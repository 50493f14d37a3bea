#pragma once

#include <string>

#include "pack/PictureDecoding.h"

namespace pack {

// What a picture option is for: a glyph shows the toolbar through the pixels
// of its bottom-left pixel's colour; the logo and the splash are drawn whole.
enum class PictureRole { Glyph, Logo, Splash };

// The Windows bitmap file the reader expects, read from a picture option's
// file. A Windows bitmap is kept byte for byte once it decodes; a PNG, JPEG
// or GIF picture becomes a 24-bit bitmap of the same pixels. Raises
// PackError naming the file for anything else.
std::string ReadPictureAsBitmap(const std::string& path, PictureRole role);

// The same for bytes in hand; origin names them in messages.
std::string PictureToBitmap(const std::string& bytes, const std::string& origin, PictureRole role);

// The pixels a converted picture is stored with, before encoding. A glyph's
// see-through pixels (alpha below one half) all take one colour that no other
// pixel has, and its bottom-left pixel has that colour; when the picture's
// own bottom-left pixel is not see-through, one row of that colour is added
// below it. A picture without see-through pixels is kept as it is, so its
// bottom-left colour is transparent as in any glyph bitmap. The logo and the
// splash are laid over the toolbar's default face colour. The result is
// opaque throughout.
RgbaPicture FlattenPicture(const RgbaPicture& picture, PictureRole role);

// A bottom-up, 24-bit Windows bitmap file of an opaque picture.
std::string EncodeBitmapFile(const RgbaPicture& picture);

}  // namespace pack
