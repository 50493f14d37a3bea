#include "platform/system/CodePage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <glib.h>

#include "platform/system/Exception.h"

namespace platform::system {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsUtf8Name(const std::string& name) {
  std::string folded;
  for (const char c : name)
    if (c != '-' && c != '_') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded == "utf8";
}

bool IsAsciiName(const std::string& name) {
  return name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" || name == "646";
}

void AppendUtf16(WideString& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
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

// Decodes UTF-8; every maximal part of an ill-formed sequence becomes one
// U+FFFD, so a bad lead byte never swallows the valid text after it.
WideString Utf8ToUtf16(const std::string& text) {
  WideString out;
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
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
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

std::string Utf16ToUtf8(const WideString& text) {
  std::string out;
  out.reserve(text.size());
  ForEachCodePoint(text, [&](char32_t cp, bool) { AppendUtf8(out, cp); });
  return out;
}

// An iconv descriptor for one conversion, closed when the scope ends.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from, const std::string& codePage)
      : m_cd(g_iconv_open(to.c_str(), from.c_str())) {
    if (m_cd == reinterpret_cast<GIConv>(-1)) throw Exception("Unknown code page " + codePage);
  }
  ~Converter() { g_iconv_close(m_cd); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much of [in, in + inLeft) as it can, appending to out.
  // Answers the iconv error that stopped it, or 0 when all went through.
  int Convert(const char*& in, std::size_t& inLeft, std::string& out) {
    for (;;) {
      char buffer[256];
      char* outPtr = buffer;
      gsize outLeft = sizeof buffer;
      gchar* inPtr = const_cast<gchar*>(in);
      gsize left = inLeft;
      const gsize result = g_iconv(m_cd, in == nullptr ? nullptr : &inPtr, in == nullptr ? nullptr : &left, &outPtr,
                                   &outLeft);
      const int error = result == static_cast<gsize>(-1) ? errno : 0;
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (in != nullptr) {
        in = inPtr;
        inLeft = left;
      }
      if (error != E2BIG) return error;
    }
  }

  // Brings a stateful encoding back to its initial state at the end.
  void Flush(std::string& out) {
    const char* none = nullptr;
    std::size_t zero = 0;
    Convert(none, zero, out);
  }

 private:
  GIConv m_cd;
};

WideString IconvToWide(const AnsiString& text, const std::string& codePage) {
  Converter converter("UTF-8", codePage, codePage);
  std::string utf8;
  const char* in = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const int error = converter.Convert(in, left, utf8);
    if (error == 0) break;
    AppendUtf8(utf8, kReplacement);
    // An incomplete sequence at the end is one invalid part; otherwise skip
    // the offending byte and go on.
    if (error == EINVAL) break;
    ++in;
    --left;
  }
  return Utf8ToUtf16(utf8);
}

AnsiString WideToIconv(const WideString& text, const std::string& codePage) {
  Converter converter(codePage, "UTF-8", codePage);
  std::string out;
  ForEachCodePoint(text, [&](char32_t cp, bool) {
    std::string utf8;
    AppendUtf8(utf8, cp);
    const char* in = utf8.data();
    std::size_t left = utf8.size();
    if (converter.Convert(in, left, out) != 0) out += '?';
  });
  converter.Flush(out);
  return out;
}

}  // namespace

std::string SystemCodePage() {
  const char* charset = nullptr;
  if (g_get_charset(&charset) || charset == nullptr || IsAsciiName(charset)) return "UTF-8";
  return charset;
}

WideString CodePageToWide(const AnsiString& text, const std::string& codePage) {
  if (IsUtf8Name(codePage)) return Utf8ToUtf16(text);
  return IconvToWide(text, codePage);
}

AnsiString WideToCodePage(const WideString& text, const std::string& codePage) {
  if (IsUtf8Name(codePage)) return Utf16ToUtf8(text);
  return WideToIconv(text, codePage);
}

WideString AnsiToWide(const AnsiString& text) { return CodePageToWide(text, SystemCodePage()); }

AnsiString WideToAnsi(const WideString& text) { return WideToCodePage(text, SystemCodePage()); }

}  // namespace platform::system
