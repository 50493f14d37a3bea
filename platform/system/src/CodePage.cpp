/*
 * Converts text between 8-bit code pages and UTF-16. A name that spells UTF-8 goes to the decoder
 * and encoder here, any other name to the system's conversions declared in Utf8.h. The Ansi
 * functions ask for the system code page on each call; the path functions treat paths as UTF-8 on
 * Windows and as system code page text elsewhere.
 */
#include "platform/system/CodePage.h"

#include <cctype>

#include "Utf8.h"

namespace platform::system {

namespace detail {

// Hyphens, underscores and letter case are ignored, so "UTF-8", "utf8" and "Utf_8" all match.
bool IsUtf8Name(const std::string& name) {
  std::string folded;
  for (const char c : name)
    if (c != '-' && c != '_') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded == "utf8";
}

void AppendUtf16(WideString& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // U+1F600 leaves 0xF600 here: its upper bits 0x3D give 0xD83D, its low ten bits 0x200 give
    // 0xDE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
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

WideString Utf8ToUtf16(const std::string& text) {
  WideString out;
  // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    char32_t cp = 0;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the
    // replacement below.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
      // A smaller second byte would be an overlong form of a value under 0x800.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
      // Likewise, below 0x90 the value would fit in three bytes.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j < length; ++j) {
      if (i + j >= n) break;
      const unsigned char b = bytes[i + j];
      const unsigned char lo = j == 1 ? low : 0x80;
      const unsigned char hi = j == 1 ? high : 0xBF;
      if (b < lo || b > hi) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    // j counts the bytes accepted so far, at least the lead, so the loop moves on; the byte that
    // failed is read again as a lead. E2 82 41 gives U+FFFD, then "A".
    if (j < length) {
      out += static_cast<char16_t>(kReplacement);
      i += j;
    } else {
      AppendUtf16(out, cp);
      i += length;
    }
  }
  return out;
}

std::string Utf16ToUtf8(const WideString& text) {
  std::string out;
  out.reserve(text.size());
  // The flag for a lone surrogate can be ignored, as cp is already U+FFFD then.
  ForEachCodePoint(text, [&](char32_t cp, bool) { AppendUtf8(out, cp); });
  return out;
}

}  // namespace detail

std::string SystemCodePage() { return detail::SystemCodePageName(); }

WideString CodePageToWide(const AnsiString& text, const std::string& codePage) {
  if (detail::IsUtf8Name(codePage)) return detail::Utf8ToUtf16(text);
  return detail::OtherCodePageToWide(text, codePage);
}

AnsiString WideToCodePage(const WideString& text, const std::string& codePage) {
  if (detail::IsUtf8Name(codePage)) return detail::Utf16ToUtf8(text);
  return detail::WideToOtherCodePage(text, codePage);
}

WideString AnsiToWide(const AnsiString& text) { return CodePageToWide(text, SystemCodePage()); }

AnsiString WideToAnsi(const WideString& text) { return WideToCodePage(text, SystemCodePage()); }

#if defined(_WIN32)
WideString PathToWide(const std::string& path) { return CodePageToWide(path, "UTF-8"); }
std::string WideToPath(const WideString& text) { return WideToCodePage(text, "UTF-8"); }
std::string AnsiToPath(const AnsiString& name) { return WideToPath(AnsiToWide(name)); }
#else
WideString PathToWide(const std::string& path) { return AnsiToWide(path); }
std::string WideToPath(const WideString& text) { return WideToAnsi(text); }
// Paths are in the system code page here, so the bytes pass through unchanged, even those that are
// invalid in it.
std::string AnsiToPath(const AnsiString& name) { return name; }
#endif

}  // namespace platform::system
