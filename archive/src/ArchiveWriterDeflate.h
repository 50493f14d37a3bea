#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "archive/ArchiveWriter.h"

namespace archive {

// One way of compressing an entry. When a marker text in the content
// survives as raw bytes (stored blocks), a flush in the middle of each
// occurrence puts block framing between its halves.
struct Setting {
  int level;
  int strategy;
  bool splitAtMarkers;
};

// The settings tried in turn for an entry the reader would read wrongly.
extern const Setting kSettings[];
extern const std::size_t kSettingCount;

// One complete zlib stream of content with the setting.
std::string CompressWith(const std::string& content, const Setting& setting);

// The same zlib stream, byte for byte, for content read in slices from
// reader: each piece of compressed data goes to emit as soon as deflate
// gives it, so that neither the content nor its compressed form is ever
// held whole. emit returns false to stop early; the result is then false.
bool CompressStreamed(ContentReader& reader, const Setting& setting,
                      const std::function<bool(std::string_view)>& emit);

}  // namespace archive
