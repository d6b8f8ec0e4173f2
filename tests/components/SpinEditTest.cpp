// The spin field: reading its text, keys, buttons, entry and leaving, change events.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QInputMethodEvent>
#include <QPointer>
#include <QTest>
#include <climits>
#include <memory>
#include <string>
#include <tuple>

#include "TestForm.h"
#include "components/Beep.h"
#include "tests/components/Waits.h"

namespace tabulix::test {
namespace {

// Opens a form with a spin field whose range is 1 to 4, and counts two things: change events,
// counted by the form, and beeps, counted through the hook set here. Most tests call Start to put
// in a text and clear both counts, then send events to the field and compare text and counts.
class SpinEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The hook refers to this fixture, so TearDown has to put the previous one back before the
        // fixture is destroyed.
        previousBeep_ = SetBeepHook([this] { ++beeps; });
        ASSERT_TRUE(form.Open());
        field = form.SpinEdit1;
    }
    void TearDown() override { SetBeepHook(previousBeep_); }

    // Puts text into the field with the focus in it and no change counted.
    void Start(const std::string& text) {
        // The counters are cleared last because setting the text can itself raise a change. The
        // text goes in without clamping, so a test can start from "7" or from text that is no
        // number.
        field->setFocus(Qt::TabFocusReason);
        field->SetText(text);
        form.changes = 0;
        beeps = 0;
    }

    TestForm form;
    // Belongs to the form; the fixture only points to it.
    TSpinEdit* field = nullptr;
    int beeps = 0;

  private:
    std::function<void()> previousBeep_;
};

// Text that is no number reads as the minimum, 1, but a number outside the range is returned as it
// is: "7" gives 7 and "-5" gives -5. Clamping belongs to steps, SetValue and leaving the field,
// not to reading.
TEST_F(SpinEditTest, ReadsTextAsIntegerOrMinimumWithoutClamping) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"4", 4},
        {" 2", 2},
        {"+3", 3},
        {"$4", 4},
        {"$1f", 31},
        {"7", 7},
        {"0", 0},
        {"-5", -5},
        {"-", 1},
        {"+", 1},
        {"$", 1},
        {"", 1},
        {"   ", 1},
        {"2x", 1},
        {"2 ", 1},
        {"+$4", 1},
        {"$g", 1},
        {"99999999999", 1},
        {"2147483647", INT_MAX},
        {"2147483648", 1},
        {"-2147483648", INT_MIN},
        {"-2147483649", 1},
        {"$7FFFFFFF", INT_MAX},
        {"$80000000", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        field->SetText(c.text);
        EXPECT_EQ(field->Value(), c.value);
        EXPECT_EQ(field->Text(), c.text);  // reading never writes back
    }
}

// A step starts from the value read and clamps the result. "7" Down gives 6, then 4; "" reads as
// 1, so Up gives 2; "-" Down gives 0, then 1. A change is counted when the text differs
// afterwards: "-" to "1" is one, "4" Up is none, since 5 is clamped back to 4.
TEST_F(SpinEditTest, ArrowKeysStepWithClampingAndChangeOnlyOnRealChange) {
    struct Case {
        const char* start;
        Qt::Key key;
        const char* text;
        int changes;
    };
    const Case cases[] = {
        {"2", Qt::Key_Up, "3", 1},   {"2", Qt::Key_Down, "1", 1}, {"4", Qt::Key_Up, "4", 0},
        {"1", Qt::Key_Down, "1", 0}, {"7", Qt::Key_Down, "4", 1}, {"7", Qt::Key_Up, "4", 1},
        {"", Qt::Key_Up, "2", 1},    {"-", Qt::Key_Down, "1", 1}, {"-9", Qt::Key_Up, "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("from \"") + c.start + "\"");
        Start(c.start);
        QTest::keyClick(field, c.key);
        EXPECT_EQ(field->Text(), c.text);
        EXPECT_EQ(form.changes, c.changes);
    }
    EXPECT_EQ(beeps, 0);
}

// Typing follows a different rule from reading: "." is accepted although no integer contains it,
// and "$" is refused although "$4" reads as hexadecimal.
TEST_F(SpinEditTest, TypingAcceptsDigitsSignsSeparatorAndControlKeysAndBeepsForTheRest) {
    struct Case {
        const char* name;
        Qt::Key key;
        char character;  // 0: a key without text
        bool accepted;
    };
    const Case cases[] = {
        {"digit", Qt::Key_7, '7', true},        {"plus", Qt::Key_Plus, '+', true},
        {"minus", Qt::Key_Minus, '-', true},    {"separator", Qt::Key_Period, '.', true},
        {"letter", Qt::Key_A, 'a', false},      {"blank", Qt::Key_Space, ' ', false},
        {"dollar", Qt::Key_Dollar, '$', false}, {"c", Qt::Key_C, 'c', false},
        {"enter", Qt::Key_Return, '\r', false}, {"keypad enter", Qt::Key_Enter, '\r', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("1");
        // Puts the caret behind the text with nothing selected, so an accepted character is
        // appended and does not replace the "1".
        field->end(false);
        beeps = 0;
        QTest::keyClick(field, c.key, Qt::NoModifier);
        EXPECT_EQ(beeps, c.accepted ? 0 : 1);
        EXPECT_EQ(field->Text(), c.accepted ? std::string("1") + c.character : std::string("1"));
        EXPECT_TRUE(form.isVisible());  // Enter in the field does not press the close button
    }
    Start("12");
    // An editing key passes the filter: it changes the text and does not beep.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->Text(), "1");
    EXPECT_EQ(beeps, 0);
}

// A commit is taken or refused as a whole. "2４" leaves "1" untouched and beeps once, although its
// first digit alone would be accepted; "+-." goes in as one change, not three.
TEST_F(SpinEditTest, TextFromAnInputMethodMeetsTheRuleOfTypedKeys) {
    struct Case {
        const char* commit;
        const char* text;  // after committing to "1" with the caret at its end
        int beeps;
    };
    const Case cases[] = {
        {"2", "12", 0}, {"+-.", "1+-.", 0}, {"４", "1", 1},  // a full-width digit would read as the minimum
        {"a", "1", 1},  {"あ", "1", 1},     {"2４", "1", 1}, {" ", "1", 1}, {"$", "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("commit \"") + c.commit + "\"");
        Start("1");
        field->end(false);
        // Sends the text first as a composition only, which must not reach Text(), and then as a
        // commit, the step at which the rule applies.
        QInputMethodEvent composing(QString::fromUtf8(c.commit), {});
        QCoreApplication::sendEvent(field, &composing);
        EXPECT_EQ(field->Text(), "1");  // a composition is not text yet
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(c.commit));
        QCoreApplication::sendEvent(field, &commit);
        EXPECT_EQ(field->Text(), c.text);
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(form.changes, c.beeps ? 0 : 1);
    }
}

// Alt, Ctrl and Meta make a key a command: it never types, whatever character it carries, while the
// field's editing commands still work. Alt with a key that names no command beeps, as a refused key does.
TEST_F(SpinEditTest, KeysWithAltCtrlOrMetaNeverType) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;  // after the key on "12" with the caret at its end
        int beeps;
    };
    const Case cases[] = {
        {"Alt+F", Qt::Key_F, Qt::AltModifier, "12", 1},
        {"Alt+V", Qt::Key_V, Qt::AltModifier, "12", 1},
        {"Alt+7, a digit", Qt::Key_7, Qt::AltModifier, "12", 1},
        {"Alt+Shift+F", Qt::Key_F, Qt::AltModifier | Qt::ShiftModifier, "12", 1},
        {"Ctrl+Alt+4", Qt::Key_4, Qt::ControlModifier | Qt::AltModifier, "12", 1},
        {"Ctrl+4", Qt::Key_4, Qt::ControlModifier, "12", 0},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "12", 0},
        {"Meta+4", Qt::Key_4, Qt::MetaModifier, "12", 0},
        {"Alt+Up, not a step", Qt::Key_Up, Qt::AltModifier, "12", 0},
        {"Ctrl+Backspace deletes the word", Qt::Key_Backspace, Qt::ControlModifier, "", 0},
        {"Ctrl+Left moves, then types", Qt::Key_Left, Qt::ControlModifier, "712", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start("12");
        field->end(false);
        QTest::keyClick(field, c.key, c.modifiers);
        // Moving the caret leaves the text alone, so a digit is typed to show where the caret
        // went: "712" means it stood in front of the "12".
        if (c.key == Qt::Key_Left)
            QTest::keyClick(field, Qt::Key_7);
        EXPECT_EQ(field->Text(), c.text);
        EXPECT_EQ(beeps, c.beeps);
    }
    // Select all, cut, paste back, undo.
    Start("12");
    // Each step builds on the one before. The cut leaves "12" on the clipboard, two pastes into
    // the empty field make "1212", and undo takes back only the second paste.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "12");
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->Text(), "");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->Text(), "1212");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->Text(), "12");
    EXPECT_EQ(beeps, 0);
}

// Pasting is not typing: blanks and "$" go in, by every way of pasting the field has.
TEST_F(SpinEditTest, PastingMayBringBlanksAndHexadecimal) {
    for (const auto& [name, key, modifiers] :
         {std::tuple{"Ctrl+V", Qt::Key_V, Qt::KeyboardModifiers(Qt::ControlModifier)},
          std::tuple{"Shift+Insert", Qt::Key_Insert, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        SCOPED_TRACE(name);
        Start("");
        QApplication::clipboard()->setText(" $4");
        QTest::keyClick(field, key, modifiers);
        EXPECT_EQ(field->Text(), " $4");
        // Both the leading blank and the "$" would be refused as typed keys, yet once pasted they
        // are read by the usual rules, here as 4.
        EXPECT_EQ(field->Value(), 4);
        EXPECT_EQ(beeps, 0);
    }
}

// Replacing the selection removes the old text and inserts the new, but only the outcome counts:
// "2" over "2" raises no event, and "3" over "2" raises exactly one, not one for each half of the
// edit.
TEST_F(SpinEditTest, TypingOverTheWholeTextWithTheSameTextIsNoChange) {
    Start("2");
    field->selectAll();
    QTest::keyClick(field, Qt::Key_2);
    EXPECT_EQ(field->Text(), "2");
    EXPECT_EQ(form.changes, 0);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_3);
    EXPECT_EQ(form.changes, 1);
}

TEST_F(SpinEditTest, ChangeHandlerMaySetTheValueAgain) {
    // The window's rule that skips 3 sets the value from inside the change handler.
    Start("2");
    int calls = 0;
    std::vector<std::string> seen;
    // Takes the place of the form's own handler, so the calls are counted here. Up makes the text
    // "3" and calls the handler; SetValue(4) calls it again from within, where the value is no
    // longer 3, and that ends the recursion. Each call must already see the new text.
    field->OnChange = [&] {
        ++calls;
        seen.push_back(field->Text());
        if (field->Value() == 3)
            field->SetValue(4);
    };
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->Text(), "4");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "4"}));
}

TEST_F(SpinEditTest, NoChangeWhileTheDescriptionIsApplied) {
    TestForm fresh;  // its description sets the value 4 with the change handler bound
    // Applies the description without opening the window, which is enough to set the value.
    fresh.Loaded();
    EXPECT_EQ(fresh.SpinEdit1->Text(), "4");
    EXPECT_EQ(fresh.changes, 0);
    fresh.SpinEdit1->SetValue(4);
    EXPECT_EQ(fresh.changes, 0);
    fresh.SpinEdit1->SetValue(9);  // clamped
    EXPECT_EQ(fresh.SpinEdit1->Text(), "4");
    fresh.SpinEdit1->SetValue(2);
    // A count of exactly 1 also shows that the 9 above, clamped to the 4 already there, raised no
    // change.
    EXPECT_EQ(fresh.changes, 1);
}

TEST_F(SpinEditTest, EnteringByTabSelectsAllAndAClickPlacesTheCaret) {
    field->SetText("4");
    // The focus starts on the button so that Tab moves it into the field, with the key press as
    // the reason for the entry.
    form.BitBtn1->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form.BitBtn1, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), "4");

    // The field must lose the focus first, or the click would land in a field already entered and
    // would not test entry by mouse.
    form.BitBtn1->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(3, field->height() / 2));
    ASSERT_TRUE(field->hasFocus());
    EXPECT_FALSE(field->hasSelectedText());
}

// Only text that reads as a number is clamped. "", "-" and "x" would read as 1 but stay as they
// are, so leaving the field does not replace an unfinished entry.
TEST_F(SpinEditTest, LeavingForAnotherControlClampsOutOfRangeValues) {
    struct Case {
        const char* text;
        const char* after;
    };
    const Case cases[] = {{"7", "4"}, {"0", "1"}, {"-5", "1"}, {"3", "3"}, {"", ""}, {"-", "-"}, {"x", "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        Start(c.text);
        QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_TRUE(form.BitBtn1->hasFocus());
        EXPECT_EQ(field->Text(), c.after);
    }
}

TEST_F(SpinEditTest, LeavingForAnotherWindowKeepsTheText) {
    Start("7");
    QWidget other;
    other.show();
    other.activateWindow();
    // The other window has to be active before the text is checked; until then the field may not
    // have lost the focus at all.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(field->Text(), "7");
    EXPECT_EQ(field->Value(), 7);
}

// The buttons are the field's siblings, not its children: they go with the field however the form is
// taken down, each once, also when the field no longer comes first among their parent's children.
TEST(SpinEditButtons, GoWithTheFieldWhateverTheOrderAmongTheirSiblings) {
    // Qt deletes children in the order of the parent's list, and raise() moves a widget to its
    // end. Without it the field goes before its buttons; with it the parent deletes the buttons
    // first, and the field must cope with that when its own turn comes.
    for (const bool fieldRaised : {false, true}) {
        SCOPED_TRACE(fieldRaised ? "the field raised above its buttons" : "the field below its buttons");
        auto form = std::make_unique<TestForm>();
        form->Loaded();
        TSpinEdit* field = form->SpinEdit1;
        // A QPointer becomes null when its object is destroyed, so the check after the form is
        // gone does not touch freed memory.
        const QPointer<QWidget> up = field->UpButton(), down = field->DownButton();
        if (fieldRaised) {
            field->raise();
            const QObjectList& siblings = field->parentWidget()->children();
            ASSERT_GT(siblings.indexOf(field), siblings.indexOf(up.data()));  // the parent deletes it last
        }
        form.reset();
        EXPECT_TRUE(up.isNull());
        EXPECT_TRUE(down.isNull());
    }
    TestForm form;
    const QPointer<QWidget> up = form.SpinEdit1->UpButton(), down = form.SpinEdit1->DownButton();
    // Here the field goes alone while the form stays. The buttons must go at once, and they must
    // have left the form's list of children, which would otherwise delete them again.
    delete form.SpinEdit1;
    EXPECT_TRUE(up.isNull());
    EXPECT_TRUE(down.isNull());
}

// The buttons, with the repeat shortened: first step after kFirst ms, then every kNext ms.
class SpinButtonTest : public SpinEditTest {
  protected:
    static constexpr int kFirst = 150;
    static constexpr int kNext = 20;
    // Adds to the base fixture, whose SetUp has to run first because it opens the form and sets
    // `field`. The change count is cleared only after the text is set.
    void SetUp() override {
        SpinEditTest::SetUp();
        // The timing is static and so shared by all spin fields; TearDown sets it to 400 and 100
        // again for the tests that follow.
        TSpinEdit::SetRepeatTiming(kFirst, kNext);
        // With the usual maximum of 4, a step from "10" would be clamped; 1000 leaves room for a
        // held button to go on counting.
        field->SetMaxValue(1000);
        field->SetText("10");
        // Keeps the focus out of the field, so that a test can see whether a press brings it in.
        form.BitBtn1->setFocus(Qt::OtherFocusReason);
        form.changes = 0;
        up = field->UpButton();
        down = field->DownButton();
    }
    void TearDown() override {
        TSpinEdit::SetRepeatTiming(400, 100);
        SpinEditTest::TearDown();
    }
    // A point in the button's own coordinates; the negative x puts it left of the button, outside
    // it.
    QPoint Off() const { return QPoint(-field->width(), up->height() / 2); }

    QWidget* up = nullptr;
    QWidget* down = nullptr;
};

TEST_F(SpinButtonTest, AClickStepsOnceOnReleaseAfterMovingTheFocusIn) {
    QTest::mousePress(up, Qt::LeftButton);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), "10");  // entered through the button: whole text selected
    EXPECT_EQ(field->Text(), "10");          // the press alone makes no step
    QTest::mouseRelease(up, Qt::LeftButton);
    EXPECT_EQ(field->Text(), "11");
    EXPECT_EQ(field->selectedText(), "11");
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(field->Text(), "9");
    // One change for each click: 10 to 11, then 10, then 9.
    EXPECT_EQ(form.changes, 3);
    // The span is 2 * (150 + 3 * 20) = 420 ms, well past the first delay, so a repeat timer still
    // running after the release would show as a further step.
    RunTimersDueWithin(2 * (kFirst + 3 * kNext));
    EXPECT_EQ(field->Text(), "9");  // no repeat after release
}

TEST_F(SpinButtonTest, OtherMouseButtonsDoNothing) {
    QTest::mouseClick(up, Qt::RightButton);
    QTest::mouseClick(up, Qt::MiddleButton);
    EXPECT_EQ(field->Text(), "10");
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(SpinButtonTest, ReleaseOffTheButtonMakesNoStep) {
    QTest::mousePress(up, Qt::LeftButton);
    QTest::mouseMove(up, Off());
    QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, Off());
    EXPECT_EQ(field->Text(), "10");
    // The press alone has already entered the field and selected its text; leaving the button
    // cancels the step, not the entry.
    EXPECT_EQ(field->selectedText(), "10");
    RunTimersDueWithin(2 * (kFirst + 3 * kNext));
    EXPECT_EQ(field->Text(), "10");
}

TEST_F(SpinButtonTest, HoldingRepeatsAfterTheDelayOnlyWhileThePointerIsOverTheButton) {
    // Read by a timer due halfway through the first delay: it fires before any due later, however late.
    int withinTheFirstDelay = -1;
    // Started before the press and due after 75 ms, ahead of the first repeat at 150 ms. The
    // starting -1 marks it as not yet fired, since the field never holds a negative value here.
    QTimer::singleShot(kFirst / 2, Qt::PreciseTimer, field, [&] { withinTheFirstDelay = field->Value(); });
    QTest::mousePress(up, Qt::LeftButton);
    ASSERT_EVENTUALLY(withinTheFirstDelay >= 0);
    EXPECT_EQ(withinTheFirstDelay, 10);
    EXPECT_EVENTUALLY(field->Value() >= 13);

    QTest::mouseMove(up, Off());
    // Read after the pointer has left, as steps may have been made up to that moment.
    const int offValue = field->Value();
    RunTimersDueWithin(6 * kNext);
    EXPECT_EQ(field->Value(), offValue);  // ticks pass without a step

    // Coming back over the button while it is still held resumes the steps without a new press.
    QTest::mouseMove(up, QPoint(up->width() / 2, up->height() / 2));
    EXPECT_EVENTUALLY(field->Value() >= offValue + 2);

    // Read directly before the release, with no waiting in between, so the difference of exactly 1
    // belongs to the release and not to a repeat.
    const int beforeRelease = field->Value();
    QTest::mouseRelease(up, Qt::LeftButton);
    EXPECT_EQ(field->Value(), beforeRelease + 1);  // one last step on release over the button
    RunTimersDueWithin(6 * kNext);
    EXPECT_EQ(field->Value(), beforeRelease + 1);
}

TEST_F(SpinButtonTest, HoldingDownStopsAtTheMinimum) {
    field->SetText("3");
    QTest::mousePress(down, Qt::LeftButton);
    EXPECT_EVENTUALLY_EQ(field->Value(), 1);
    // Taken once the minimum is reached. Further ticks and the step on release each try 0 and are
    // clamped to 1, so the text stays the same and no change may be added.
    const int changes = form.changes;
    RunTimersDueWithin(6 * kNext);
    QTest::mouseRelease(down, Qt::LeftButton);
    EXPECT_EQ(field->Text(), "1");
    EXPECT_EQ(form.changes, changes);
}

}  // namespace
}  // namespace tabulix::test
