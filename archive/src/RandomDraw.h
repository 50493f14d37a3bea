#pragma once

#include <cstdint>

namespace SimExe {

// The generator behind the temporary folder's name: a linear congruential
// sequence modulo 2^32 whose draw below n is the upper half of the 64-bit
// product seed * n, so every value below n is reachable without a division.
class RandomDraw {
 public:
  explicit RandomDraw(std::uint32_t seed) : m_seed(seed) {}

  std::uint32_t Below(std::uint32_t n) {
    // Unsigned 32-bit arithmetic wraps, which is the modulo 2^32.
    m_seed = m_seed * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_seed) * n) >> 32);
  }

 private:
  std::uint32_t m_seed;
};

}  // namespace SimExe
