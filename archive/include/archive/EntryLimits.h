#pragma once

#include <cstdint>

// The largest entry the reader inflates, for the reader and the tools alike:
// far above any real page or picture.
namespace SimExe {

inline constexpr std::uint64_t kLargestEntrySize = std::uint64_t{1} << 30;

}  // namespace SimExe
