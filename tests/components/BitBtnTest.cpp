// The close button's keys and focus moves.
#include <gtest/gtest.h>

#include <QTest>

#include "Palettes.h"
#include "TestForm.h"
#include "components/Beep.h"
#include "tests/components/Waits.h"

namespace tabulix::test {
namespace {

TEST(BitBtn, KeysThatPressItAndKeysThatDoNot) {
    struct Case {
        const char* name;
        bool focusOnButton;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    const Case cases[] = {
        {"Enter on the button", true, Qt::Key_Return, Qt::NoModifier, true},
        {"keypad Enter on the button", true, Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Space on the button", true, Qt::Key_Space, Qt::NoModifier, true},
        {"C on the button", true, Qt::Key_C, Qt::NoModifier, true},
        {"Shift+C on the button", true, Qt::Key_C, Qt::ShiftModifier, true},
        {"Alt+C on the button", true, Qt::Key_C, Qt::AltModifier, true},
        {"Alt+C in the field", false, Qt::Key_C, Qt::AltModifier, true},
        {"Esc on the button", true, Qt::Key_Escape, Qt::NoModifier, false},
        {"Esc in the field", false, Qt::Key_Escape, Qt::NoModifier, false},
        {"Enter in the field", false, Qt::Key_Return, Qt::NoModifier, false},
        {"another letter on the button", true, Qt::Key_X, Qt::NoModifier, false},
        {"Ctrl+C on the button", true, Qt::Key_C, Qt::ControlModifier, false},
    };
    auto previousBeep = SetBeepHook([] {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestForm form;
        ASSERT_TRUE(form.Open());
        QWidget* target = c.focusOnButton ? static_cast<QWidget*>(form.BitBtn1) : form.SpinEdit1;
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, c.key, c.modifiers);
        if (c.closes) {
            EXPECT_EVENTUALLY(!form.isVisible());  // the mnemonic presses with a short animation
        } else {
            RunTimersDueWithin(1000);  // well past the press's animation (100 ms), had one begun
            EXPECT_TRUE(form.isVisible());
        }
    }
    SetBeepHook(previousBeep);
}

TEST(BitBtn, IsFirstInTabOrderAndFocusedAtStart) {
    TestForm form;
    ASSERT_TRUE(form.Open());
    EXPECT_TRUE(form.BitBtn1->hasFocus());
    QTest::keyClick(form.BitBtn1, Qt::Key_Tab);
    EXPECT_TRUE(form.SpinEdit1->hasFocus());
    QTest::keyClick(form.SpinEdit1, Qt::Key_Tab);
    EXPECT_TRUE(form.BitBtn1->hasFocus());
    QTest::keyClick(form.BitBtn1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(form.SpinEdit1->hasFocus());
}

// The close button has the focus at start and shows it before any key is pressed, in every palette: a mark
// that stands out against its face, which it no longer shows once the focus is in the field.
TEST(BitBtn, ShowsItsFocusFromTheStartInEveryPalette) {
    for (const char* name : kPaletteNames) {
        SCOPED_TRACE(name);
        PaletteScope palette(name);
        TestForm form;
        ASSERT_TRUE(form.Open());
        ASSERT_TRUE(form.BitBtn1->hasFocus());
        const QImage focused = form.BitBtn1->grab().toImage();
        form.SpinEdit1->setFocus(Qt::MouseFocusReason);
        const QImage unfocused = form.BitBtn1->grab().toImage();
        const QColor face = form.BitBtn1->palette().color(QPalette::Button);
        // The dotted rectangle inside the face alone has about a hundred such pixels.
        EXPECT_GE(MarkPixels(focused, unfocused, face), 60);
        // A click leaves the mark where a key brings the focus back.
        form.BitBtn1->setFocus(Qt::MouseFocusReason);
        EXPECT_GE(MarkPixels(form.BitBtn1->grab().toImage(), unfocused, face), 60);
    }
}

TEST(BitBtn, AnArrowKeyMovesTheFocusIntoTheField) {
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        SCOPED_TRACE(key);
        TestForm form;
        ASSERT_TRUE(form.Open());
        QTest::keyClick(form.BitBtn1, key);
        EXPECT_TRUE(form.SpinEdit1->hasFocus());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.SpinEdit1->selectedText(), "4");
    }
}

}  // namespace
}  // namespace tabulix::test
