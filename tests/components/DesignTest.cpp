// The scaling of a window description (components/Design.h), neutral: built and run for Linux and, under
// wine, for Windows.
#include <gtest/gtest.h>

#include "components/Design.h"

namespace tabulix::test {
namespace {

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
