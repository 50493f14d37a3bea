/*
 * Checks the conversions between bytes in a named code page and UTF-16 text, mostly as tables of
 * input and expected output run through CodePageToWide and WideToCodePage. Malformed or
 * unrepresentable input is replaced and the text after it goes on, whereas an unknown code page
 * name throws. The system's own code page has a separate test for Windows and for other systems.
 * The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "platform/system/CodePage.h"
#include "platform/system/Exception.h"

using namespace platform::system;

#if defined(_WIN32)
TEST(CodePage, TheSystemCodePageIsTheAnsiCodePage) {
  EXPECT_EQ(SystemCodePage(), GetACP() == 65001 ? std::string("UTF-8") : "CP" + std::to_string(GetACP()));
  // Every ANSI code page holds ASCII as it is.
  EXPECT_EQ(AnsiToWide("index.htm"), u"index.htm");
  EXPECT_EQ(WideToAnsi(u"index.htm"), "index.htm");
  const std::u16string e = u"caf\u00E9";
  // Byte E9 is "é" in code page 1252 but may be another character elsewhere, so this pair is
  // checked only where it holds.
  if (GetACP() == 1252) {
    EXPECT_EQ(AnsiToWide("caf\xE9"), e);
    EXPECT_EQ(WideToAnsi(e), "caf\xE9");
  }
}
#else
// The C locale promises no more than ASCII, yet bytes above 0x7F must still convert: C3 A9 gives 3
// * 64 + 41 = 233, which is U+00E9.
TEST(CodePage, CLocaleTextIsTakenAsUtf8) {
  // The test program never sets a locale, so it runs in the C locale.
  EXPECT_EQ(SystemCodePage(), "UTF-8");
  EXPECT_EQ(AnsiToWide("caf\xC3\xA9"), u"caf\u00E9");
  EXPECT_EQ(WideToAnsi(u"caf\u00E9"), "caf\xC3\xA9");
}
#endif

TEST(CodePage, Utf8ToWide) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string expected;
  };
  // A sequence cut short gives one U+FFFD for the bytes that were still a valid beginning, so E2
  // 82 gives one. ED may not be followed by A0, nor F4 by 90, so there every byte is replaced by
  // itself: three and four. The literal before "A" is split because A is a hex digit and would
  // otherwise join the escape.
  const Case cases[] = {
      {"plain text", "index.htm", u"index.htm"},
      {"empty", "", u""},
      {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"two-byte", "\xC3\xA9", u"\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
      {"bytes never used", "\xFF\xFE", u"\uFFFD\uFFFD"},
      {"truncated at the end is one replacement", "a\xE2\x82", u"a\uFFFD"},
      {"truncated before ASCII keeps the ASCII", "\xE2\x82" "A", u"\uFFFDA"},
      {"overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"Latin-1 byte in UTF-8 text", "caf\xE9!", u"caf\uFFFD!"},
  };
  for (const auto& c : cases) EXPECT_EQ(CodePageToWide(c.bytes, "UTF-8"), c.expected) << c.what;
}

TEST(CodePage, WideToUtf8) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain text", u"page 1", "page 1"},
      {"euro", u"\u20AC", "\xE2\x82\xAC"},
      {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xEF\xBF\xBD" "b"},
      {"lone low surrogate", std::u16string{char16_t(0xDC00)}, "\xEF\xBF\xBD"},
      {"high surrogate at the end", std::u16string{u'x', char16_t(0xDBFF)}, "x\xEF\xBF\xBD"},
      {"reversed pair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // The name is spelt "utf8" here and "UTF-8" above; both must be accepted.
  for (const auto& c : cases) EXPECT_EQ(WideToCodePage(c.text, "utf8"), c.expected) << c.what;
}

TEST(CodePage, SingleByteCodePages) {
  struct Case {
    const char* what;
    const char* codePage;
    std::string bytes;
    std::u16string wide;
  };
  // Both directions hold for these.
  const Case roundTrips[] = {
      {"Latin-1 accent", "ISO-8859-1", "caf\xE9", u"caf\u00E9"},
      {"Latin-9 euro", "ISO-8859-15", "\xA4", u"\u20AC"},
      {"code page 1252 euro", "CP1252", "\x80", u"\u20AC"},
  };
  for (const auto& c : roundTrips) {
    EXPECT_EQ(CodePageToWide(c.bytes, c.codePage), c.wide) << c.what;
    EXPECT_EQ(WideToCodePage(c.wide, c.codePage), c.bytes) << c.what;
  }
  // Characters the code page cannot hold become "?", never a look-alike;
  // so do lone surrogates.
  EXPECT_EQ(WideToCodePage(u"1\u20AC\u4E2D", "ISO-8859-1"), "1??");
  // U+0101 is an "a" with a bar, which a best-fit conversion would turn into a plain "a".
  EXPECT_EQ(WideToCodePage(u"\u0101", "CP1252"), "?");
  EXPECT_EQ(WideToCodePage(std::u16string{u'a', char16_t(0xD800)}, "ISO-8859-1"), "a?");
#if !defined(_WIN32)
  // Bytes the code page does not define become U+FFFD, the rest goes on.
  // (Windows' own tables define them: 0x81 of code page 1252 is U+0081.)
  EXPECT_EQ(CodePageToWide("a\x81z", "CP1252"), u"a\uFFFDz");
  EXPECT_EQ(CodePageToWide("a\xC3z", "ASCII"), u"a\uFFFDz");
#endif
}

// A4 in EUC-JP and 82 in SHIFT_JIS open a two-byte character. If the text ends right after one, it
// must become a single U+FFFD instead of being dropped, and the characters before it must stay as
// they are.
TEST(CodePage, MultiByteCodePageTruncatedAtTheEnd) {
  for (const char* codePage : {"EUC-JP", "SHIFT_JIS"}) {
    const bool euc = std::string(codePage) == "EUC-JP";
    EXPECT_EQ(CodePageToWide(euc ? "\xA4\xA2" : "\x82\xA0", codePage), u"\u3042") << codePage;
    EXPECT_EQ(CodePageToWide(euc ? "a\xA4" : "a\x82", codePage), u"a\uFFFD") << codePage;
    EXPECT_EQ(CodePageToWide(euc ? "\xA4\xA2z\xA4" : "\x82\xA0z\x82", codePage), u"\u3042z\uFFFD") << codePage;
  }
}

// The message has to carry the name as the caller wrote it. FAIL leaves the test, so the other
// direction is tried only once the first has thrown.
TEST(CodePage, UnknownCodePageIsAnError) {
  try {
    CodePageToWide("x", "NO-SUCH-CHARSET");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unknown code page NO-SUCH-CHARSET");
  }
  EXPECT_THROW(WideToCodePage(u"x", "NO-SUCH-CHARSET"), Exception);
}

TEST(CodePage, WellFormedTextSurvivesTheRoundTrip) {
  // The fixed seed makes a failing round repeat when the test is run again with the same standard
  // library.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> codePoint(1, 0x10FFFF);
  for (int round = 0; round < 200; ++round) {
    std::u16string text;
    for (int i = 0; i < 20; ++i) {
      std::uint32_t cp = codePoint(random);
      // Surrogates are not characters and would come back as U+FFFD. Moving them down by 0x800
      // maps D800 to DFFF onto D000 to D7FF, which are ordinary code points.
      if (cp >= 0xD800 && cp <= 0xDFFF) cp -= 0x800;
      if (cp < 0x10000) {
        text += static_cast<char16_t>(cp);
      } else {
        // U+1F600, for example, leaves F600: its upper ten bits, 3D, give D83D and its lower ten,
        // 200, give DE00.
        cp -= 0x10000;
        text += static_cast<char16_t>(0xD800 + (cp >> 10));
        text += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      }
    }
    ASSERT_EQ(CodePageToWide(WideToCodePage(text, "UTF-8"), "UTF-8"), text) << "round " << round;
  }
}
