/*
 * Parses small INI texts and checks what the string, integer and boolean lookups return for a
 * section and key. The string table covers how a value is found: trimming, comments, letter case,
 * duplicates and section borders. The integer and boolean tables then put one value under a fixed
 * section and key, and check that it converts or that the caller's default comes back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "settings/EntryToLines.h"
#include "settings/IniText.h"

using settings::EntryToLines;
using settings::IniText;

namespace {

// Splitting into lines is part of what is tested here, so the cases write "\r\n" between lines. A
// lone "\n" does not split: "k=a\nj=b" stays one line whose value is "a\nj=b".
IniText Parse(const std::string& text) { return IniText(EntryToLines(text)); }

// Serves as the default in the string lookups, which tells an absent key from a present but empty
// one: "k=" must give "", not this text. It works only while no case uses it as a real value.
constexpr const char* kAbsent = "<absent>";

struct LookupCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  const char* value;  // kAbsent: the default comes back
  friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
};

class IniLookups : public testing::TestWithParam<LookupCase> {};

TEST_P(IniLookups, StringLookupFindsOrDefaults) {
  const auto& c = GetParam();
  EXPECT_EQ(Parse(c.text).ReadString(c.section, c.key, kAbsent), c.value);
}

// A value runs from the first equals sign to the line's end, less its outer blanks, so "k=a=b = c"
// gives "a=b = c". Names match without regard to case, which makes k=1, k=2 and K=3 one key whose
// last value, "3", wins. A repeated section replaces the earlier one instead of merging with it:
// after the second [s], the key "only" from the first is gone.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniLookups,
    testing::Values(
        LookupCase{"Found", "[s]\r\nk=v", "s", "k", "v"},
        LookupCase{"BlanksAroundKeyAndValue", "[s]\r\n  home \t=  index.htm  \t", "s", "home", "index.htm"},
        LookupCase{"LaterEqualsKept", "[s]\r\nk=a=b = c", "s", "k", "a=b = c"},
        LookupCase{"PresentButEmpty", "[s]\r\nk=", "s", "k", ""},
        LookupCase{"PresentButBlank", "[s]\r\nk=   ", "s", "k", ""},
        LookupCase{"AbsentKey", "[s]\r\nk=v", "s", "other", kAbsent},
        LookupCase{"AbsentSection", "[s]\r\nk=v", "t", "k", kAbsent},
        LookupCase{"BeforeFirstSectionIgnored", "k=early\r\n[s]\r\nx=1", "s", "k", kAbsent},
        LookupCase{"CommentLine", "[s]\r\n;k=v", "s", "k", kAbsent},
        LookupCase{"IndentedComment", "[s]\r\n   ;k=v", "s", "k", kAbsent},
        LookupCase{"SemicolonInsideValueKept", "[s]\r\nk=a;b", "s", "k", "a;b"},
        LookupCase{"BlanksInsideBrackets", "[  cEve \t]\r\nmax=1", "cEve", "max", "1"},
        LookupCase{"IndentedSectionLine", "   [s]   \r\nk=v", "s", "k", "v"},
        LookupCase{"SectionCaseIgnored", "[CEVE]\r\nMAX=1", "cEve", "max", "1"},
        LookupCase{"KeyCaseIgnored", "[cTool]\r\nlogourl=x", "CTOOL", "logoURL", "x"},
        LookupCase{"ValueKeepsCaseAndQuotes", "[s]\r\nk=\"Mixed Case\"", "s", "k", "\"Mixed Case\""},
        LookupCase{"LineWithoutEqualsNeverFound", "[s]\r\njusttext", "s", "justtext", kAbsent},
        LookupCase{"DuplicateKeyLastWins", "[s]\r\nk=1\r\nk=2\r\nK=3", "s", "k", "3"},
        LookupCase{"DuplicateSectionLastSeen", "[s]\r\nk=1\r\n[t]\r\n[S]\r\nk=2", "s", "k", "2"},
        LookupCase{"DuplicateSectionHidesEarlierKeys", "[s]\r\nonly=1\r\n[s]\r\nk=2", "s", "only", kAbsent},
        // "[b" does not open a section, so k stays in [a].
        LookupCase{"UnclosedBracketIsNotASection", "[a]\r\n[b\r\nk=1", "a", "k", "1"},
        LookupCase{"UnclosedBracketOpensNothing", "[a]\r\n[b\r\nk=1", "b", "k", kAbsent},
        LookupCase{"KeysEndAtNextSection", "[a]\r\n[b]\r\nk=1", "a", "k", kAbsent},
        LookupCase{"EmptyLinesBetween", "[s]\r\n\r\n   \r\nk=v", "s", "k", "v"},
        LookupCase{"LoneLfJoinsLines", "[s]\r\nk=a\nj=b", "s", "k", "a\nj=b"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberLookupCase {
  const char* name;
  const char* value;
  // Differs from the number written in the text, so that a conversion cannot be mistaken for the
  // fallback.
  std::int32_t defaultValue;
  std::int32_t expected;
  friend void PrintTo(const NumberLookupCase& c, std::ostream* os) { *os << c.name; }
};

class IniIntegers : public testing::TestWithParam<NumberLookupCase> {};

TEST_P(IniIntegers, ConvertsOrGivesDefault) {
  const auto& c = GetParam();
  const IniText ini = Parse(std::string("[s]\r\nk=") + c.value);
  EXPECT_EQ(ini.ReadInteger("s", "k", c.defaultValue), c.expected);
}

// "0x300" and "$300" are both 3 * 256 = 768. "12px" gives the default rather than 12, because a
// partly numeric value does not count. 4294967296 is 2^32, which would wrap to 0 in 32 bits; the
// default 5 shows that it is refused instead.
INSTANTIATE_TEST_SUITE_P(Values, IniIntegers,
                         testing::Values(NumberLookupCase{"Decimal", "768", 640, 768},
                                         NumberLookupCase{"Hex", "0x300", 640, 768},
                                         NumberLookupCase{"Dollar", "$300", 640, 768},
                                         NumberLookupCase{"Negative", "-3", 0, -3},
                                         NumberLookupCase{"Unit", "12px", 640, 640},
                                         NumberLookupCase{"Empty", "", 480, 480},
                                         NumberLookupCase{"Word", "wide", 7, 7},
                                         NumberLookupCase{"OutOfRange", "4294967296", 5, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniIntegers, AbsentKeyGivesDefault) {
  EXPECT_EQ(Parse("[s]\r\nother=1").ReadInteger("s", "k", 42), 42);
  EXPECT_EQ(Parse("").ReadInteger("s", "k", -9), -9);
}

// Equal expectations mean the value itself decided the result; false and true mean the default
// came back.
struct BoolLookupCase {
  const char* name;
  const char* value;
  bool whenDefaultFalse;
  bool whenDefaultTrue;
  friend void PrintTo(const BoolLookupCase& c, std::ostream* os) { *os << c.name; }
};

class IniBooleans : public testing::TestWithParam<BoolLookupCase> {};

// Asks with both defaults, since a single one could agree with the converted value by chance.
TEST_P(IniBooleans, NonZeroIsTrueAndWordsGiveDefault) {
  const auto& c = GetParam();
  const IniText ini = Parse(std::string("[s]\r\nk=") + c.value);
  EXPECT_EQ(ini.ReadBool("s", "k", false), c.whenDefaultFalse);
  EXPECT_EQ(ini.ReadBool("s", "k", true), c.whenDefaultTrue);
}

// Only numbers decide, so the word "false" gives true when the default is true. "$10" is 16 and
// therefore true, while "abc" has no hexadecimal prefix and counts as a word.
INSTANTIATE_TEST_SUITE_P(Values, IniBooleans,
                         testing::Values(BoolLookupCase{"One", "1", true, true},
                                         BoolLookupCase{"Two", "2", true, true},
                                         BoolLookupCase{"MinusOne", "-1", true, true},
                                         BoolLookupCase{"Zero", "0", false, false},
                                         BoolLookupCase{"HexZero", "$0", false, false},
                                         BoolLookupCase{"HexNonZero", "$10", true, true},
                                         BoolLookupCase{"Yes", "yes", false, true},
                                         BoolLookupCase{"True", "true", false, true},
                                         BoolLookupCase{"False", "false", false, true},
                                         BoolLookupCase{"Abc", "abc", false, true},
                                         BoolLookupCase{"Empty", "", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniBooleans, AbsentKeyGivesDefault) {
  const IniText ini = Parse("[s]\r\nother=1");
  EXPECT_FALSE(ini.ReadBool("s", "k", false));
  EXPECT_TRUE(ini.ReadBool("s", "k", true));
}

}  // namespace
