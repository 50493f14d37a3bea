#pragma once

#include <string>

#include "platform/ui/Color.h"

namespace platform::ui {

struct TFont {
  std::string Name = "MS Sans Serif";
  // Character height in pixels.
  int Height = 11;
  TColor Color = clWindowText;
  bool Bold = false;
  bool operator==(const TFont&) const = default;
};

}  // namespace platform::ui
