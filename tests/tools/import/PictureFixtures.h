#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/SpeedButton.h"

// Picture files made by the tests themselves.
namespace importtest {

// One source pixel: $RRGGBB and its alpha.
struct Pixel {
  std::uint32_t rgb;
  std::uint8_t alpha;
};

// A picture saved by gdk-pixbuf in the named format ("png", "jpeg"; JPEG
// drops the alpha). Rows from the top.
std::string SavedPicture(int width, int height, const std::vector<Pixel>& pixels, const char* format);

// A 2 by 2 GIF: white (colour 0, transparent) and red in a checker pattern,
// red at the top right and the bottom left.
std::string CheckerGif();

// Stands for a pixel a button does not draw.
constexpr std::uint32_t kSeeThrough = 0xFFFFFFFF;

// What the button draws of its glyph, rows from the top: $RRGGBB, or
// kSeeThrough where the glyph shows the toolbar.
std::vector<std::uint32_t> DrawnPixels(const platform::ui::TSpeedButton& button);

}  // namespace importtest
