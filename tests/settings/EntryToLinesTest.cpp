/*
 * Checks how EntryToLines turns the text of an entry into lines: it trims the ends of the whole
 * text, cuts at the first zero byte left, splits at CR LF pairs and shortens long lines. A table
 * covers the splitting and trimming, and a separate test covers the length limit.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "settings/EntryToLines.h"

using settings::EntryToLines;

namespace {

using namespace std::string_literals;

struct LinesCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
  friend void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }
};

class EntryToLinesCases : public testing::TestWithParam<LinesCase> {};

TEST_P(EntryToLinesCases, SplitsAsExpected) {
  EXPECT_EQ(EntryToLines(GetParam().text), GetParam().lines);
}

// Text with nothing in it gives one empty line, not an empty list. Literals that hold a zero byte
// need the s suffix, or the string would end there before the function saw it.
INSTANTIATE_TEST_SUITE_P(
    Text, EntryToLinesCases,
    testing::Values(
        LinesCase{"Empty", "", {""}},
        LinesCase{"OnlyBlanks", " \r\n\t \r\n", {""}},
        LinesCase{"OneLine", "abc", {"abc"}},
        LinesCase{"CrLfSplits", "a\r\nb\r\nc", {"a", "b", "c"}},
        // Only the ends of the whole text are trimmed.
        LinesCase{"BlankLinesAtEndsGo", "\r\n\r\n  a\r\nb  \r\n\r\n", {"a", "b"}},
        LinesCase{"EmptyLinesInsideStay", "a\r\n\r\n\r\nb", {"a", "", "", "b"}},
        LinesCase{"LinesNotTrimmed", "a\r\n  b \t\r\nc", {"a", "  b \t", "c"}},
        LinesCase{"LoneLfAndCrStayInLine", "a\nb\rc\r\nd", {"a\nb\rc", "d"}},
        LinesCase{"CrBeforeCrLfStays", "a\r\r\nb", {"a\r", "b"}},
        LinesCase{"ZeroByteEndsText", "a\r\nb\0c\r\nd"s, {"a", "b"}},
        // The cut comes after trimming, so blanks before the zero byte stay.
        LinesCase{"BlanksBeforeZeroByteStay", "a\r\n \0b"s, {"a", " "}},
        LinesCase{"ZeroBytesAtEndsAreTrimmed", "\0\0a\r\nb\0"s, {"a", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryToLines, LinesLongerThan4096AreCut) {
  // A line of exactly 4096 characters stays whole. The excess of a longer one is dropped and does
  // not spill into a new line, so three lines remain.
  const std::string exact(4096, 'e');
  const std::string longer = std::string(4096, 'l') + "TAIL";
  const auto lines = EntryToLines(exact + "\r\n" + longer + "\r\nshort");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], exact);
  EXPECT_EQ(lines[1], std::string(4096, 'l'));
  EXPECT_EQ(lines[2], "short");
}

}  // namespace
