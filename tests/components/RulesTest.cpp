// The component layer's neutral rules, which both back ends take: built and run for Linux and, under
// wine, for Windows.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "components/Design.h"
#include "components/ErrorBox.h"
#include "components/Rules.h"

namespace tabulix::test {
namespace {

TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersAboveIt) {
    struct Case {
        const char* message;
        const char* text;
    };
    const Case cases[] = {
        {"I/O ｴﾗｰ (32)", "I/O ｴﾗｰ (32)"},                   // ")" is below "."
        {"ﾌｧｲﾙが見つかりません", "ﾌｧｲﾙが見つかりません."},  // any Japanese character is above
        {"", ""},
        {"done.", "done."},
        {"a-", "a-"},   // 0x2D
        {"a/", "a/."},  // 0x2F
        {"a!", "a!"},
        {"disk 0", "disk 0."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.text) << "message \"" << c.message << "\"";
}

TEST(SpinValue, ReadsBlanksSignsAndHexadecimalAndFallsBackOnAnythingElse) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"4", 4},           {"  2", 2},     {"+3", 3},           {"-1", -1},          {"$1F", 31},
        {"$", 1},           {"", 1},        {"-", 1},            {"2 ", 1},           {"4x", 1},
        {"1.5", 1},         {"２", 1},      {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", 1},  {"$80000000", 1}, {"99999999999999999999", 1}, {"\t2", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::ReadSpinValue(c.text, 1), c.value) << "text \"" << c.text << "\"";
}

TEST(ScreenPlace, CentresByTheOuterSizeWithTheTopAtItsDivisorNeverOffTheCorner) {
    struct Case {
        int screenWidth, screenHeight, width, height, divisor, left, top;
    };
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

TEST(DesignScale, TheFontFollowsThePixelsPerInchAndTheRestTheCharacterHeight) {
    const TFont font{"ＭＳ Ｐゴシック", -12, TFontCharset::ShiftJis};
    EXPECT_EQ(FontPixelHeight(font, 96), 12);
    EXPECT_EQ(FontPixelHeight(font, 144), 18);
    EXPECT_EQ(FontPixelHeight(font, 120), 15);
    const TScale scale = ScaleForCharHeight(18);
    EXPECT_EQ(scale(208), 312);
    EXPECT_EQ(scale(13), 20);  // 19.5 rounds away from zero
    EXPECT_EQ(scale(-13), -20);
}

TEST(DesignScale, OnAScreenThatIsNotScaledForTheFormTheRuleIsWorkedOutAt96DpiAndMappedOnce) {
    // {character height at 96 dpi, dpi, design value, screen pixels}
    struct Case {
        int charHeight, dpi, value, pixels;
    };
    const Case cases[] = {
        {12, 96, 109, 109}, {12, 120, 109, 136}, {12, 144, 109, 164},  // 163.5 rounds away from zero
        {12, 144, 13, 20},  {12, 120, 13, 16},   {12, 144, -13, -20},
        {13, 144, 84, 137},  // 84 by 13/12 is 91 at 96 dpi, 136.5 at 144
        {13, 120, 22, 30},   // 23.8 is 24 at 96 dpi, then 30
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleForScreen(c.charHeight, c.dpi)(c.value), c.pixels)
            << c.charHeight << " at " << c.dpi << " dpi, " << c.value;
    // The outer size is kept in 96-dpi units and only mapped: the Linux window's size under Qt's scaling.
    EXPECT_EQ(ScaleForScreen(13, 144).Screen(208), 312);
    EXPECT_EQ(ScaleForScreen(13, 144).Screen(113), 170);
    EXPECT_EQ(ScaleForScreen(12, 120).Screen(208), 260);
    EXPECT_EQ(ScaleForScreen(12, 120).Screen(113), 141);
}

}  // namespace
}  // namespace tabulix::test
