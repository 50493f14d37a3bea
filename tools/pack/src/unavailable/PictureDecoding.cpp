// For a build without gdk-pixbuf (the Windows build: Debian has no mingw
// build of it), which stores Windows bitmaps as they are and converts no
// other picture format.
#include "pack/PictureDecoding.h"
#include "pack/PackError.h"

namespace pack {

bool PictureDecodersAvailable() { return false; }

std::optional<RgbaPicture> DecodePicture(const std::string&, PictureFormat format, std::string&) {
  throw PackError(std::string("decoding ") + PictureFormatName(format) +
                  " pictures is not available in this build");
}

}  // namespace pack
