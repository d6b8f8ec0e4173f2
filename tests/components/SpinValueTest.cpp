// A numeric field's value rules (components/SpinValue.h), neutral: built and run for Linux and, under
// wine, for Windows.
#include <gtest/gtest.h>

#include <climits>

#include "components/SpinValue.h"

namespace tabulix::test {
namespace {

TEST(SpinValue, ClampsToTheBoundsUnlessTheyAreEqualAndStepsWithinTheIntRange) {
    struct Case {
        int min, max, value, delta, stepped, clamped;
    };
    const Case cases[] = {
        // The window's field.
        {1, 4, 4, 1, 5, 4},
        {1, 4, 1, -1, 0, 1},
        {1, 4, 2, 1, 3, 3},
        // Out of range already.
        {1, 4, 9, 0, 9, 4},
        {1, 4, -7, 0, -7, 1},
        // Equal bounds: no bounds; a step stops at the end of the int range.
        {5, 5, 9, 1, 10, 10},
        {0, 0, -3, -1, -4, -4},
        {0, 0, INT_MAX, 1, INT_MAX, INT_MAX},
        {0, 0, INT_MIN, -1, INT_MIN, INT_MIN},
        {0, 0, INT_MAX, INT_MIN, -1, -1},
    };
    for (const Case& c : cases) {
        const SpinValue value{c.min, c.max, 1};
        const int stepped = value.Step(c.value, c.delta);
        EXPECT_EQ(stepped, c.stepped) << c.value << " by " << c.delta << " in " << c.min << ".." << c.max;
        EXPECT_EQ(value.Clamp(stepped), c.clamped) << stepped << " in " << c.min << ".." << c.max;
    }
}

TEST(SpinValue, UnreadableTextReadsAsTheMinimum) {
    const SpinValue value{-5, 5, 1};
    EXPECT_EQ(value.Read("3"), 3);
    EXPECT_EQ(value.Read("9"), 9);  // reading never clamps
    EXPECT_EQ(value.Read("x"), -5);
}

}  // namespace
}  // namespace tabulix::test
