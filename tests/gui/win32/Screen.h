#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace win32test {

// What a part of the screen shows now, read back from the display.
struct ScreenPicture {
  platform::ui::TRect area;
  // $00BBGGRR, rows from the top.
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y - area.Top) * static_cast<std::size_t>(area.Width()) +
                  static_cast<std::size_t>(x - area.Left)];
  }
  // How many pixels inside the rectangle (screen coordinates) match.
  int Count(const platform::ui::TRect& inside, const std::function<bool(std::uint32_t)>& match) const;
};

ScreenPicture CaptureScreen(const platform::ui::TRect& area);
// Saves the picture as a PNG file under the build's test-artifacts folder.
void SavePicture(const ScreenPicture& picture, const std::string& name);

}  // namespace win32test
