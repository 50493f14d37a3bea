#include "platform/ui/Color.h"

namespace platform::ui {

namespace {

// A plain grey desktop, for the numbers a theme does not name.
constexpr std::uint32_t kDefaultPalette[kSystemColorCount] = {
    0xC8C8C8,  // scroll bar
    0x000000,  // desktop background
    0x99B4D1,  // active caption
    0xBFCDDB,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xFCF7F4,  // inactive border
    0xABABAB,  // application work space
    0xD77800,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // info text
    0xE1FFFF,  // info background
    0x000000,  // unused number 25
    0xCC6600,  // hot light
    0xEAD1B9,  // gradient active caption
    0xF2E4D7,  // gradient inactive caption
    0xD77800,  // menu highlight
    0xF0F0F0,  // menu bar
};

}  // namespace

SystemPalette::SystemPalette() {
  for (int i = 0; i < kSystemColorCount; ++i) m_colors[i] = kDefaultPalette[i];
}

std::uint32_t SystemPalette::Get(int number) const {
  if (number < 0 || number >= kSystemColorCount) return 0;
  return m_colors[number];
}

void SystemPalette::Set(int number, std::uint32_t rgb) {
  if (number >= 0 && number < kSystemColorCount) m_colors[number] = rgb & 0xFFFFFF;
}

std::uint32_t ColorToRGB(TColor color, const SystemPalette& palette) {
  const auto bits = static_cast<std::uint32_t>(color);
  if ((bits & 0xFF000000u) == 0x80000000u) return palette.Get(static_cast<int>(bits & 0xFF));
  return bits & 0xFFFFFF;
}

}  // namespace platform::ui
