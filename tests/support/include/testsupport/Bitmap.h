#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// An uncompressed 24-bit Windows bitmap file. Pixels are $00BBGGRR, rows
// from the top; the file stores them bottom row first, as bitmaps do.
std::string MakeBmp(int width, int height, const std::vector<std::uint32_t>& pixels);
// A bitmap of one colour.
std::string MakeSolidBmp(int width, int height, std::uint32_t color);

}  // namespace testsupport
