#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace benchbytes {

// Incompressible bytes standing for a JPEG picture.
inline std::string Noise(std::size_t length, std::mt19937& random) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i + 4 <= length; i += 4) {
    const std::uint32_t word = random();
    std::memcpy(bytes.data() + i, &word, 4);
  }
  return bytes;
}

}  // namespace benchbytes
