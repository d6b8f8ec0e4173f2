// The component layer's neutral rules, which both back ends take: built and run for Linux and, under
// wine, for Windows.
#include <gtest/gtest.h>

#include <climits>

#include "components/Rules.h"

namespace tabulix::test {
namespace {

// Checks two rules from tables of plain values: reading a field's text as a number, with the
// caller's fallback, and placing a window on the screen from its outer size and a divisor.
TEST(SpinValue, ReadsBlanksSignsAndHexadecimalAndFallsBackOnAnythingElse) {
    struct Case {
        const char* text;
        int value;
    };
    // Spaces may lead but not trail, and a value beyond int gives the fallback too: $80000000 is
    // 2147483648, so it reads as 1 and does not wrap to INT_MIN.
    const Case cases[] = {
        {"4", 4},
        {"  2", 2},
        {"+3", 3},
        {"-1", -1},
        {"$1F", 31},
        {"$", 1},
        {"", 1},
        {"-", 1},
        {"2 ", 1},
        {"4x", 1},
        {"1.5", 1},
        {"２", 1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", 1},
        {"$80000000", 1},
        {"99999999999999999999", 1},
        {"\t2", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::ReadSpinValue(c.text, 1), c.value) << "text \"" << c.text << "\"";
}

TEST(ScreenPlace, CentresByTheOuterSizeWithTheTopAtItsDivisorNeverOffTheCorner) {
    struct Case {
        int screenWidth, screenHeight, width, height, divisor, left, top;
    };
    // The divisor applies to the spare height only; left is half the spare width. For the prompt,
    // (1024 - 658) / 2 = 183 and (768 - 359) / 3 = 136.
    const Case cases[] = {
        {1024, 768, 208, 113, rules::kFormDivisor, 408, 327},
        {1024, 768, 658, 359, rules::kPromptDivisor, 183, 136},
        {1920, 1080, 208, 113, rules::kBoxDivisor, 856, 483},
        {200, 100, 208, 113, rules::kFormDivisor, 0, 0},  // larger than the screen
    };
    for (const Case& c : cases) {
        const rules::ScreenPlace place =
            rules::PlaceOnScreen(c.screenWidth, c.screenHeight, c.width, c.height, c.divisor);
        EXPECT_EQ(place.left, c.left);
        EXPECT_EQ(place.top, c.top);
    }
}

}  // namespace
}  // namespace tabulix::test
