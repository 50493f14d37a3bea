#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

struct DecodedBitmap {
  int width = 0;
  int height = 0;
  // Opaque RGBA rows, top row first.
  std::vector<std::uint8_t> rgba;
};

// Decodes a whole Windows bitmap file with the system's own bitmap loader.
// The caller has checked the file header's letters and the declared size;
// anything the loader refuses raises EInvalidGraphic.
DecodedBitmap DecodeBitmap(const std::string& bytes);

}  // namespace platform::ui
