#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/system/Text.h"

namespace settings {


// The book settings: every key of the settings entry, with its default where
// the key or its section is absent. Field names are the keys' names. Colours
// stay text here and are converted with ColorFromString where they are
// applied, so that a bad colour is reported there.
struct TBookSettings {
  using AnsiString = platform::system::AnsiString;

  // [cSettings]
  AnsiString DATA;  // the feature string, read with FeatureAt
  AnsiString home;  // the home entry

  // [cNav]
  std::int32_t interval = 0;  // slideshow period in seconds

  // [cEve]
  AnsiString start;  // start message
  AnsiString close;  // close message
  bool max = false;
  std::int32_t width = 640;
  std::int32_t height = 480;
  bool resize = true;
  bool bookmark = false;  // the bookmark switch

  // [cInfo]
  AnsiString title = "Quillbook1.0";
  AnsiString enumber;
  AnsiString author;
  AnsiString email;
  AnsiString web;
  AnsiString about;

  // [cTool]
  AnsiString logoURL;
  AnsiString bgColor;
  AnsiString txColor;
  std::array<AnsiString, 9> BL;  // BL[0] is key BL1 (Back) ... BL[8] is BL9 (Exit)

  // [search], keys 1 to 5; search[0] is key 1.
  std::array<AnsiString, 5> search{"Search current page:", "Search this page",
                                   "Search all pages for:", "Search results:", "Close"};

  // The feature string's character at a position from 1, or unset.
  std::optional<char> FeatureAt(int position) const;

  // Key BLn, n from 1 to 9.
  const AnsiString& ButtonCaption(int n) const { return BL.at(static_cast<std::size_t>(n - 1)); }
  // Key n of [search], n from 1 to 5.
  const AnsiString& SearchText(int n) const { return search.at(static_cast<std::size_t>(n - 1)); }
};

// The book settings held in a settings text (the decompressed settings
// entry). An empty text gives every default.
TBookSettings ParseBookSettings(std::string_view text);

// The book settings of the book in the self image: the settings entry
// fetched with GetEntry (absent reads as empty) and parsed. Raises what
// GetEntry raises, EZDecompressionError for a damaged entry.
TBookSettings LoadBookSettings();

}  // namespace settings
