#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace archivetest {

// Where an entry's compressed data lie, found the plain way: the first
// "#1!#" + name + 0xB6 and the first "!2!#" + name, both searched from the
// first byte of the image.
struct PlainLocation {
  std::size_t dataStart;
  std::size_t dataEnd;
  bool operator==(const PlainLocation&) const = default;
};

inline std::optional<PlainLocation> PlainLocate(std::string_view image, std::string_view name) {
  const std::string opening = "#1!#" + std::string(name) + "\xB6";
  const std::size_t found = image.find(opening);
  if (found == std::string_view::npos) return std::nullopt;
  const std::size_t start = found + opening.size();
  const std::size_t end = image.find("!2!#" + std::string(name));
  if (end == std::string_view::npos || end <= start) return PlainLocation{start, start};
  return PlainLocation{start, end};
}

// Upper-cases a to z only, as lookups do.
inline std::string PlainUpper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

}  // namespace archivetest
