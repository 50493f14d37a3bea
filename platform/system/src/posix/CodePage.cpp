#include <cerrno>
#include <glib.h>

#include "Utf8.h"
#include "platform/system/Exception.h"

namespace platform::system::detail {

namespace {

bool IsAsciiName(const std::string& name) {
  return name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" || name == "646";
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

// The locale's character set, except that the plain ASCII set of the C and
// POSIX locales is taken as UTF-8: file names and text on the system are
// UTF-8 whatever the program's locale.
std::string SystemCodePageName() {
  const char* charset = nullptr;
  if (g_get_charset(&charset) || charset == nullptr || IsAsciiName(charset)) return "UTF-8";
  return charset;
}

WideString OtherCodePageToWide(const AnsiString& text, const std::string& codePage) {
  return IconvToWide(text, codePage);
}

AnsiString WideToOtherCodePage(const WideString& text, const std::string& codePage) {
  return WideToIconv(text, codePage);
}

}  // namespace platform::system::detail
