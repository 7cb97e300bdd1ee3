/*
 * Tests NumberOfChoice and ChoiceOfNumber, which map between a value and its position in a
 * constant array, in both directions.
 */
#include "rtl/NumberedChoices.h"

#include <gtest/gtest.h>

namespace {

enum class TColour { Red, Green, Blue, Unlisted };
// Listed out of declaration order: the table, not the enumeration, gives the numbers.
constexpr TColour kColours[] = {TColour::Blue, TColour::Red, TColour::Green};

TEST(NumberedChoices, NumbersAndChoicesFollowTheTable) {
  struct Case {
    int number;
    TColour colour;
  } cases[] = {{0, TColour::Blue}, {1, TColour::Red}, {2, TColour::Green}};
  for (const Case& c : cases) {
    EXPECT_EQ(rtl::NumberOfChoice(kColours, c.colour), c.number);
    // Starts at a value outside the table, so a call that never set it fails the comparison.
    TColour got = TColour::Unlisted;
    EXPECT_TRUE(rtl::ChoiceOfNumber(kColours, c.number, got)) << c.number;
    EXPECT_EQ(got, c.colour) << c.number;
  }
}

// Every number outside 0..2, including INT_MIN and INT_MAX, is refused with false and leaves the
// out-parameter as it was. A value missing from the table gives -1.
TEST(NumberedChoices, NumbersOutsideTheTableChangeNothing) {
  EXPECT_EQ(rtl::NumberOfChoice(kColours, TColour::Unlisted), -1);
  for (const int number : {-1, 3, -2147483647 - 1, 2147483647}) {
    TColour kept = TColour::Green;
    EXPECT_FALSE(rtl::ChoiceOfNumber(kColours, number, kept)) << number;
    EXPECT_EQ(kept, TColour::Green) << number;
  }
}

}  // namespace
