#pragma once

#include <string>

#include "platform/system/Text.h"

// UTF-8 and UTF-16 as the code page conversions of every system need them.
namespace platform::system::detail {

constexpr char32_t kReplacement = 0xFFFD;

bool IsUtf8Name(const std::string& name);
void AppendUtf16(WideString& out, char32_t cp);
void AppendUtf8(std::string& out, char32_t cp);

// Decodes UTF-8; every maximal part of an ill-formed sequence becomes one
// U+FFFD, so a bad lead byte never swallows the valid text after it.
WideString Utf8ToUtf16(const std::string& text);

// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const WideString& text);

// Walks UTF-16 text by code points; a lone surrogate is reported as such.
template <typename Visit>
void ForEachCodePoint(const WideString& text, Visit visit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      visit(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00), false);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      visit(kReplacement, true);
    } else {
      visit(static_cast<char32_t>(unit), false);
    }
  }
}

// The system's half of the conversions: the name of its 8-bit code page,
// and the conversions for a code page other than UTF-8. Raise Exception
// ("Unknown code page %s") for a name the system does not know.
std::string SystemCodePageName();
WideString OtherCodePageToWide(const AnsiString& text, const std::string& codePage);
AnsiString WideToOtherCodePage(const WideString& text, const std::string& codePage);

}  // namespace platform::system::detail
