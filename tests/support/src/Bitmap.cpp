/*
 * Builds a 24-bit bitmap file in a string: headers first, then the pixel rows. Header numbers go
 * through Put16 and Put32, which write the lowest byte first as the format requires.
 */
#include "testsupport/Bitmap.h"

namespace testsupport {

namespace {

void Put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

}  // namespace

// pixels needs at least width * height entries, because it is indexed without a check.
std::string MakeBmp(int width, int height, const std::vector<std::uint32_t>& pixels) {
  // Rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes (6 + 3) / 4
  // * 4 = 8.
  const int rowSize = (width * 3 + 3) / 4 * 4;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(rowSize * height);
  std::string out = "BM";
  Put32(out, 14 + 40 + dataSize);
  Put32(out, 0);
  Put32(out, 14 + 40);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, dataSize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = pixels[static_cast<std::size_t>(y) * width + x];
      // The file wants blue, green, red, so 0x3366CC is written as 33, 66, CC.
      row += static_cast<char>((c >> 16) & 0xFF);
      row += static_cast<char>((c >> 8) & 0xFF);
      row += static_cast<char>(c & 0xFF);
    }
    row.resize(static_cast<std::size_t>(rowSize), '\0');
    out += row;
  }
  return out;
}

std::string MakeSolidBmp(int width, int height, std::uint32_t color) {
  return MakeBmp(width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, color));
}

}  // namespace testsupport
