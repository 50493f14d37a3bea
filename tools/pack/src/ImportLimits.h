#pragma once

#include <cstdint>
#include <string>

#include "archive/EntryLimits.h"

// The limits an import holds a source to, and the refusals that say so,
// for the children that unpack a source and the importers that read them.
namespace pack {

// A book is refused when its files unpack to more than this.
inline constexpr std::uint64_t kMostUnpackedBytes = std::uint64_t{1} << 31;

inline std::string EntryTooLarge(const std::string& name, std::uint64_t size) {
  return name + " unpacks to " + std::to_string(size) + " bytes, more than the " +
         std::to_string(SimExe::kLargestEntrySize >> 30) + " GiB the reader takes for one entry";
}

inline std::string BookTooLarge(const std::string& name) {
  return name + " makes the book larger than the " + std::to_string(kMostUnpackedBytes >> 30) +
         " GiB a book may unpack to";
}

}  // namespace pack
