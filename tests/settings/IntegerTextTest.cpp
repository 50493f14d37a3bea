/*
 * Checks the conversion of text to a signed 32-bit integer. TryStrToInt gives an empty optional
 * for text it refuses, and StrToInt raises EConvertError. Four groups of cases share one
 * parameterised test of TryStrToInt, and a last test covers the raised error.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "settings/EConvertError.h"
#include "settings/IntegerText.h"

using settings::EConvertError;
using settings::StrToInt;
using settings::TryStrToInt;

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// Its magnitude is one more than that of kMax, so "-2147483648" converts while "2147483648" does
// not. A range check that ignores the sign would get one of them wrong.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct IntegerCase {
  const char* name;
  const char* text;
  // Being optional keeps a converted zero apart from a refusal: "0" expects 0, while "" expects
  // nothing.
  std::optional<std::int32_t> value;  // nothing: does not convert
  friend void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.name; }
};

class IntegerRules : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerRules, ConvertsOrRefuses) {
  // The square brackets make leading and trailing spaces visible in a failure message.
  EXPECT_EQ(TryStrToInt(GetParam().text), GetParam().value) << "text: [" << GetParam().text << "]";
}

// The range is judged by value and not by length: "0002147483647" has thirteen digits and still
// gives kMax.
INSTANTIATE_TEST_SUITE_P(
    Decimal, IntegerRules,
    testing::Values(IntegerCase{"Zero", "0", 0},
                    IntegerCase{"Plain", "123", 123},
                    IntegerCase{"PlusSign", "+5", 5},
                    IntegerCase{"MinusSign", "-5", -5},
                    IntegerCase{"MinusZero", "-0", 0},
                    IntegerCase{"LeadingZeros", "007", 7},
                    IntegerCase{"Largest", "2147483647", kMax},
                    IntegerCase{"Smallest", "-2147483648", kMin},
                    IntegerCase{"OneAboveLargest", "2147483648", std::nullopt},
                    IntegerCase{"OneBelowSmallest", "-2147483649", std::nullopt},
                    IntegerCase{"FarOutOfRange", "99999999999999999999999", std::nullopt},
                    IntegerCase{"LeadingZerosThenLargest", "0002147483647", kMax}),
    [](const auto& info) { return std::string(info.param.name); });

// The digits form a 32-bit pattern whose top bit becomes the sign, so $FFFFFFFF is -1 and
// $80000000 is kMin, although both exceed kMax as unsigned numbers. The limit is eight significant
// digits: $123456789 has nine and is refused, while $00000000FFFFFFFF has sixteen digits but only
// eight significant ones.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, IntegerRules,
    testing::Values(IntegerCase{"Dollar", "$300", 768},
                    IntegerCase{"ZeroXLower", "0x300", 768},
                    IntegerCase{"ZeroXUpper", "0X300", 768},
                    IntegerCase{"XLower", "x300", 768},
                    IntegerCase{"XUpper", "X300", 768},
                    IntegerCase{"MixedCaseDigits", "$aBcD", 0xABCD},
                    IntegerCase{"AllOnesIsMinusOne", "$FFFFFFFF", -1},
                    IntegerCase{"TopBitIsSmallest", "$80000000", kMin},
                    IntegerCase{"LargestPositive", "0x7FFFFFFF", kMax},
                    IntegerCase{"EightDigits", "$12345678", 0x12345678},
                    IntegerCase{"NineDigits", "$123456789", std::nullopt},
                    IntegerCase{"NineDigitsAllOnes", "$1FFFFFFFF", std::nullopt},
                    // Leading zeros are not significant digits.
                    IntegerCase{"LeadingZerosThenEight", "$00000000FFFFFFFF", -1},
                    IntegerCase{"OnlyZeros", "$0000000000", 0},
                    IntegerCase{"SystemColourPattern", "$8000000F", static_cast<std::int32_t>(0x8000000Fu)}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole text has to be used up, so "12px" and "42 " fail instead of giving 12 and 42. A sign
// and a hexadecimal prefix exclude each other in either order, as "-$10" and "$-1" show. Without a
// prefix, letters are not digits, which rules out "1e3" and "12A".
INSTANTIATE_TEST_SUITE_P(
    Refused, IntegerRules,
    testing::Values(IntegerCase{"Empty", "", std::nullopt},
                    IntegerCase{"OnlySpaces", "   ", std::nullopt},
                    IntegerCase{"OnlyPlus", "+", std::nullopt},
                    IntegerCase{"OnlyMinus", "-", std::nullopt},
                    IntegerCase{"DoubleSign", "--5", std::nullopt},
                    IntegerCase{"MixedSigns", "+-5", std::nullopt},
                    IntegerCase{"SpaceAfterSign", "- 5", std::nullopt},
                    IntegerCase{"TrailingLetters", "12px", std::nullopt},
                    IntegerCase{"TrailingSpace", "42 ", std::nullopt},
                    IntegerCase{"DecimalPoint", "1.5", std::nullopt},
                    IntegerCase{"Exponent", "1e3", std::nullopt},
                    IntegerCase{"Word", "yes", std::nullopt},
                    IntegerCase{"LeadingTab", "\t42", std::nullopt},
                    IntegerCase{"BareDollar", "$", std::nullopt},
                    IntegerCase{"BareZeroX", "0x", std::nullopt},
                    IntegerCase{"BareX", "x", std::nullopt},
                    IntegerCase{"MinusBeforeDollar", "-$10", std::nullopt},
                    IntegerCase{"PlusBeforeDollar", "+$10", std::nullopt},
                    IntegerCase{"MinusBeforeZeroX", "-0x10", std::nullopt},
                    IntegerCase{"SignAfterDollar", "$-1", std::nullopt},
                    IntegerCase{"NonHexDigit", "$1G", std::nullopt},
                    IntegerCase{"SpaceAfterPrefix", "$ 1", std::nullopt},
                    IntegerCase{"DoublePrefix", "$0x1", std::nullopt},
                    IntegerCase{"DecimalWithHexDigit", "12A", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Spaces are skipped only at the very front, before a sign or prefix; a tab there is refused, as
// the group above shows.
INSTANTIATE_TEST_SUITE_P(
    LeadingSpaces, IntegerRules,
    testing::Values(IntegerCase{"BeforeDecimal", "  42", 42},
                    IntegerCase{"BeforeSign", " -7", -7},
                    IntegerCase{"BeforeHex", "   $10", 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StrToInt, RaisesConvertErrorNamingTheText) {
  EXPECT_EQ(StrToInt("$10"), 16);
  try {
    StrToInt("12px");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // The message quotes the text and has no final full stop, whereas the error box text expected
    // by the splash tests ends with one.
    EXPECT_STREQ(e.what(), "'12px' is not a valid integer value");
    EXPECT_STREQ(e.ClassName(), "EConvertError");
  }
}

}  // namespace
