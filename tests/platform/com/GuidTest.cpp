/*
 * Checks the text form of a GUID in both directions and the comparison of two GUIDs. One sample
 * value serves all the tests: it is formatted, expected back from each valid text, and changed in
 * one byte for the comparison.
 */
#include <gtest/gtest.h>

#include "platform/com/Guid.h"

using platform::com::GUID;
using platform::com::GuidFromString;
using platform::com::GuidToString;

namespace {

// Data4 spans the last dash in the text: its first two bytes print as 0123, the other six as
// 456789ABCDEF.
constexpr GUID kSample{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

TEST(Guid, FormatsInBracesWithCapitalDigits) {
  EXPECT_EQ(GuidToString(kSample), "{0123ABCD-4567-89EF-0123-456789ABCDEF}");
  EXPECT_EQ(GuidToString(GUID{}), "{00000000-0000-0000-0000-000000000000}");
}

struct ParseCase {
  const char* text;
  bool valid;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class GuidParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(GuidParse, ReadsOnlyTheBracedForm) {
  const auto parsed = GuidFromString(GetParam().text);
  // A refused text gives an empty optional. The assertion ends the test on a mismatch, so the
  // value is compared only where one was expected.
  ASSERT_EQ(parsed.has_value(), GetParam().valid);
  if (parsed) {
    EXPECT_EQ(*parsed, kSample);
  }
}

// The refused texts lack one or both braces, have a misplaced dash, hold a G that is no hex digit,
// run one digit too long or are empty.
INSTANTIATE_TEST_SUITE_P(Cases, GuidParse,
                         ::testing::Values(ParseCase{"{0123ABCD-4567-89EF-0123-456789ABCDEF}", true},
                                           // small letters read the same
                                           ParseCase{"{0123abcd-4567-89ef-0123-456789abcdef}", true},
                                           ParseCase{"0123ABCD-4567-89EF-0123-456789ABCDEF", false},
                                           ParseCase{"{0123ABCD-4567-89EF-0123-456789ABCDEF", false},
                                           // a dash one place off
                                           ParseCase{"{0123ABC-D4567-89EF-0123-456789ABCDEF}", false},
                                           ParseCase{"{0123ABCD-4567-89EF-0123-456789ABCDEG}", false},
                                           ParseCase{"{0123ABCD-4567-89EF-0123-456789ABCDEF0}", false},
                                           ParseCase{"", false}));

TEST(Guid, ComparesByValue) {
  GUID other = kSample;
  EXPECT_EQ(other, kSample);
  // Only the last byte changes, from 0xEF to 0xEE, so both equality and order must look at the
  // whole value to see it.
  other.Data4[7] = 0xEE;
  EXPECT_NE(other, kSample);
  EXPECT_LT(other, kSample);
}

}  // namespace
