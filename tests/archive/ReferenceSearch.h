#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveWriter.h"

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

// The walk over entry names done the slow, literal way: every start
// position from the first to the eleventh byte from the end is compared
// with the opening text; the first occurrence is the program's own copy;
// a name runs to the next 0xB6 (none left ends the walk) and is trimmed of
// bytes 0 to 32 at both ends.
inline std::vector<std::string> PlainScanNames(std::string_view image) {
  std::vector<std::string> names;
  if (image.size() <= 10) return names;
  std::size_t seen = 0;
  for (std::size_t p = 0; p < image.size() - 10; ++p) {
    if (std::memcmp(image.data() + p, "#1!#", 4) != 0) continue;
    if (++seen == 1) continue;
    const std::size_t end = image.find('\xB6', p + 4);
    if (end == std::string_view::npos) break;
    std::string_view name = image.substr(p + 4, end - (p + 4));
    while (!name.empty() && static_cast<unsigned char>(name.front()) <= 32) name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
    names.emplace_back(name);
  }
  return names;
}

// A book that trips every rule of the walk and the lookups, drawn from a
// seed: a program part with its own copy of the opening text, then raw
// entries with duplicate, prefix, lower-case and blank-edged names, pages
// with and without titles, marker text inside the data, data that do not
// decode, overlapping markers and, at times, a marker with no terminator.
// Page texts draw from a few words so that queries hit some pages only.
inline std::string RandomBook(std::uint32_t seed, int entries = 40) {
  std::mt19937 random(seed);
  auto pick = [&](auto const& list) { return list[random() % list.size()]; };
  const std::vector<std::string> stems = {"A", "INDEX", "PAGES\\P1", "PAGES/P2", "B", "b", " C", "D ", "IMG\\X"};
  const std::vector<std::string> extensions = {".HTM", ".HTML", ".TXT", ".htm", ".PNG", ".MOXE", "", ".Htm"};
  const std::vector<std::string> words = {"comet", "Comet", "star", "STAR", "moon", "milky way", "milky  way",
                                          "<b>", "\xC3\x9C", "dust", "  "};
  const std::vector<std::string> titleForms = {"<title>%</title>", "<TITLE> % </TITLE>", "</title>%<title>",
                                               "abcdefg%</title>", "", "<title>%"};
  std::string book = std::string("\x7f" "ELF program #1!#", 16) + std::string(1, '\0') + "code";
  for (int i = 0; i < entries; ++i) {
    const std::string name = pick(stems) + (random() % 3 == 0 ? std::to_string(random() % 4) : "") + pick(extensions);
    std::string text;
    std::string title = pick(titleForms);
    const std::size_t hole = title.find('%');
    if (hole != std::string::npos) title.replace(hole, 1, pick(words) + " " + std::to_string(i));
    text += title;
    const int count = static_cast<int>(random() % 12);
    for (int k = 0; k < count; ++k) text += pick(words) + (random() % 2 ? " " : "");
    std::string data = archive::Compress(text);
    switch (random() % 12) {
      case 0:
        data = "not zlib data";
        break;
      case 1:
        data = data.substr(0, data.size() / 2);
        break;
      case 2:
        // Marker text inside the data: a spurious name for the walk.
        data.insert(data.size() / 2, "#1!#" + pick(stems) + pick(extensions) + "\xB6");
        break;
      case 3:
        data.insert(data.size() / 2, "#1!#1!#");
        break;
      default:
        break;
    }
    book += archive::RawEntry(name, data);
  }
  if (random() % 4 == 0) book += "#1!#UNTERMINATED.HTM and no terminator after it";
  return book;
}

}  // namespace archivetest
