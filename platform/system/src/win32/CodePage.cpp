#include <windows.h>

#include <cctype>
#include <cstdlib>

#include "Utf8.h"
#include "platform/system/Exception.h"

namespace platform::system::detail {

namespace {

std::string Folded(const std::string& name) {
  std::string folded;
  for (const char c : name)
    if (c != '-' && c != '_') folded += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return folded;
}

// The number after prefix when the whole rest is digits, else 0.
UINT NumberAfter(const std::string& folded, const std::string& prefix) {
  if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0) return 0;
  for (std::size_t i = prefix.size(); i < folded.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(folded[i]))) return 0;
  return static_cast<UINT>(std::strtoul(folded.c_str() + prefix.size(), nullptr, 10));
}

// The system's number for a code page name: the numbers themselves
// ("CP1252", "windows-1252", "1252") and the common names of the others.
UINT CodePageNumber(const std::string& name) {
  const std::string folded = Folded(name);
  struct Named {
    const char* name;
    UINT number;
  };
  static const Named kNames[] = {
      {"ASCII", 20127}, {"USASCII", 20127}, {"ANSIX3.41968", 20127}, {"EUCJP", 20932}, {"SHIFTJIS", 932},
      {"SJIS", 932},    {"GBK", 936},       {"GB2312", 936},          {"BIG5", 950},   {"EUCKR", 949},
      {"KOI8R", 20866}, {"KOI8U", 21866},   {"GB18030", 54936},
  };
  UINT number = 0;
  for (const auto& named : kNames)
    if (folded == named.name) number = named.number;
  if (number == 0) number = NumberAfter(folded, "CP");
  if (number == 0) number = NumberAfter(folded, "WINDOWS");
  if (number == 0) number = NumberAfter(folded, "IBM");
  if (number == 0) number = NumberAfter(folded, "");
  if (const UINT part = NumberAfter(folded, "ISO8859"); number == 0 && part > 0 && part <= 16) number = 28590 + part;
  if (number == 0 || !::IsValidCodePage(number)) throw Exception("Unknown code page " + name);
  return number;
}

// How many UTF-16 units the bytes make, 0 when they are not complete,
// valid characters of the code page.
int StrictLength(UINT codePage, const char* bytes, int count) {
  return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, count, nullptr, 0);
}

}  // namespace

std::string SystemCodePageName() {
  const UINT number = ::GetACP();
  return number == CP_UTF8 ? std::string("UTF-8") : "CP" + std::to_string(number);
}

WideString OtherCodePageToWide(const AnsiString& text, const std::string& codePage) {
  const UINT number = CodePageNumber(codePage);
  WideString out;
  const int total = static_cast<int>(text.size());
  // Whole text at once when it is valid, otherwise character by character:
  // the system would put its own default character, not U+FFFD, where the
  // text is broken. A character of these code pages takes at most four
  // bytes.
  for (int at = 0; at < total;) {
    int length = 0;
    int units = StrictLength(number, text.data() + at, total - at);
    if (units > 0) {
      length = total - at;
    } else {
      for (int n = 1; n <= 4 && at + n <= total && units <= 0; ++n) {
        units = StrictLength(number, text.data() + at, n);
        if (units > 0) length = n;
      }
    }
    if (units <= 0) {
      out += static_cast<char16_t>(kReplacement);
      ++at;
      continue;
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, text.data() + at, length, wide.data(), units);
    out.append(wide.begin(), wide.end());
    at += length;
  }
  return out;
}

AnsiString WideToOtherCodePage(const WideString& text, const std::string& codePage) {
  const UINT number = CodePageNumber(codePage);
  // One character at a time, so that each one the code page cannot hold,
  // a lone surrogate among them, becomes "?" and nothing is replaced by a
  // look-alike ("best fit" would turn "\u0101" into "a").
  AnsiString out;
  ForEachCodePoint(text, [&](char32_t cp, bool lone) {
    if (lone) {
      out += '?';
      return;
    }
    WideString one;
    AppendUtf16(one, cp);
    const auto* wide = reinterpret_cast<const wchar_t*>(one.data());
    BOOL defaulted = FALSE;
    char bytes[16];
    const int length = ::WideCharToMultiByte(number, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(one.size()), bytes,
                                             sizeof bytes, nullptr, &defaulted);
    if (length <= 0 || defaulted)
      out += '?';
    else
      out.append(bytes, static_cast<std::size_t>(length));
  });
  return out;
}

}  // namespace platform::system::detail
