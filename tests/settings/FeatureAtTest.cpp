/*
 * Checks that FeatureAt reads a string by one-based position and gives an empty optional for a
 * position outside it. One table of cases feeds a parameterised test, and a separate test compares
 * an empty result with plain characters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "settings/FeatureAt.h"

using settings::FeatureAt;

namespace {

struct FeatureCase {
  const char* name;
  const char* feature;
  int position;
  std::optional<char> flag;  // nothing: unset
  friend void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.name; }
};

class FeaturePositions : public testing::TestWithParam<FeatureCase> {};

TEST_P(FeaturePositions, ReadsOneCharacterFromOne) {
  const auto& c = GetParam();
  EXPECT_EQ(FeatureAt(c.feature, c.position), c.flag);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, FeaturePositions,
    testing::Values(FeatureCase{"First", "120", 1, '1'},
                    FeatureCase{"Middle", "120", 2, '2'},
                    FeatureCase{"Last", "120", 3, '0'},
                    FeatureCase{"JustBeyondEnd", "120", 4, std::nullopt},
                    FeatureCase{"FarBeyondEnd", "111", 27, std::nullopt},
                    FeatureCase{"EmptyString", "", 1, std::nullopt},
                    FeatureCase{"PositionZero", "111", 0, std::nullopt},
                    FeatureCase{"NegativePosition", "111", -1, std::nullopt},
                    FeatureCase{"Position27", "000000000000000000000000001", 27, '1'},
                    FeatureCase{"OtherCharacterKept", "ab", 2, 'b'}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty optional is unequal to every plain char, even '\0', so a caller can write
// FeatureAt(...) == '1' without asking has_value first. Position 18 lies past the three characters
// of "111", which makes the result empty here.
TEST(FeaturePositions, UnsetMatchesNoFlag) {
  const auto unset = FeatureAt("111", 18);
  EXPECT_FALSE(unset == '1');
  EXPECT_FALSE(unset == '0');
  EXPECT_FALSE(unset == '\0');
}

}  // namespace
