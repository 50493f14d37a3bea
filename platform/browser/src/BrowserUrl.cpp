/*
 * Converts between UTF-8 and UTF-16 and puts URLs into the forms the web views load and route.
 * Malformed text does not stop a conversion: replacement characters stand in for what cannot be
 * read. DecodeNonAsciiEscapes relies on that, using Utf8ToUtf16 as its test of whether escaped
 * octets form text. Path and file URL conversion is left to the system layer, with fragments
 * handled here.
 */
#include "platform/browser/BrowserUrl.h"

#include <cstdint>
#include "platform/system/Paths.h"
#include "platform/system/Text.h"

namespace platform::browser {

namespace {

using platform::system::HexDigitValue;

}  // namespace

std::string Utf16ToUtf8(const platform::system::WideString& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      // The extra increment skips the low half.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // A lone surrogate has no UTF-8 form.
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

platform::system::WideString Utf8ToUtf16(const std::string& text) {
  platform::system::WideString out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // This default stands for a byte that cannot begin a sequence, such as a stray continuation
    // byte, which is consumed alone.
    std::uint32_t cp = 0xFFFD;
    size_t length = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
    }
    if (length > 1) {
      // A sequence cut off by the end of the text is invalid at once, so the loop never reads past
      // the end.
      bool valid = i + length <= text.size();
      // The shift strips the length marker from the lead byte: for length 2 the mask is 0x1F, so
      // C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
      std::uint32_t value = c & (0x7F >> length);
      for (size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) valid = false;
        value = (value << 6) | (next & 0x3F);
      }
      if (valid) {
        cp = value;
      } else {
        length = 1;  // A broken sequence stands for one replacement character per byte.
      }
    }
    if (cp >= 0x10000) {
      // Splits the value into two ten-bit halves: 0x1F600 leaves 0xF600, giving D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += length;
  }
  return out;
}

std::string UrlFromText(const std::string& text) {
  // A "#" begins the fragment, which is kept as written.
  const size_t fragment = text.find('#');
  const std::string url = platform::system::FileUrlFromPath(text.substr(0, fragment));
  // An empty result means the text is no path to convert, so it is returned whole, fragment
  // included.
  if (url.empty()) return text;
  return fragment == std::string::npos ? url : url + text.substr(fragment);
}

bool HasScheme(const std::string& url, const std::string& scheme) {
  // The length test also guarantees that the index of the colon exists.
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (platform::system::LowerAscii(url[i]) != platform::system::LowerAscii(scheme[i])) return false;
  return true;
}

std::string FilePathFromUrl(const std::string& url) { return platform::system::PathFromFileUrl(url); }

std::string DecodeNonAsciiEscapes(const std::string& url) {
  std::string out;
  out.reserve(url.size());
  size_t i = 0;
  while (i < url.size()) {
    // One run of escaped octets at a time, decoded only when it is UTF-8
    // text made of characters beyond ASCII.
    std::string octets;
    size_t end = i;
    // A first digit of 8 or more means an octet of 0x80 or above, so "%20" ends the run. In
    // "caf%C3%A9.htm" the run is C3 A9 and ends at the dot.
    while (end + 2 < url.size() && url[end] == '%' && HexDigitValue(url[end + 1]) >= 0 &&
           HexDigitValue(url[end + 2]) >= 0 && HexDigitValue(url[end + 1]) >= 8) {
      octets += static_cast<char>(HexDigitValue(url[end + 1]) * 16 + HexDigitValue(url[end + 2]));
      end += 3;
    }
    if (octets.empty()) {
      out += url[i++];
      continue;
    }
    // A broken sequence reads as replacement characters.
    const bool valid = Utf8ToUtf16(octets).find(u'\uFFFD') == std::u16string::npos;
    // The run is judged as a whole: one broken octet keeps all of it escaped, as in "%C3%A9%FF".
    out += valid ? octets : url.substr(i, end - i);
    i = end;
  }
  return out;
}

}  // namespace platform::browser
