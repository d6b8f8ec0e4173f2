// The error box: its text rule, its settings, and that the program carries on after it.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "TestForm.h"
#include "components/Application.h"
#include "components/ErrorBox.h"
#include "components/testing/ModalAnswer.h"
#include "tests/components/Waits.h"

namespace tabulix::test {
namespace {

using tabulix::testing::ClickOk;
using tabulix::testing::DialogCaption;
using tabulix::testing::MessageBoxText;
using tabulix::testing::ModalAnswer;

// What the box showed, read while it was up.
struct SeenBox {
    std::string text, caption;
    // These defaults all differ from what the first test expects (Critical, one button,
    // ApplicationModal), so a box that was never read cannot pass.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    Qt::WindowModality modality = Qt::NonModal;
};

// The returned answer keeps a reference to seen, so the SeenBox must outlive the ModalAnswer; the
// tests declare it first for that reason.
ModalAnswer::Answer ReadAndClose(SeenBox& seen) {
    return [&seen](QWidget* dialog) {
        seen.text = MessageBoxText(dialog);
        seen.caption = DialogCaption(dialog);
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen.icon = box->icon();
            seen.buttons = static_cast<int>(box->buttons().size());
        }
        seen.modality = dialog->windowModality();
        // The click comes last because it closes the dialog that the lines above read from.
        ClickOk(dialog);
    };
}

TEST(ErrorBox, AThrowingHandlerShowsTheBoxAndTheWindowCarriesOn) {
    TestForm form;
    ASSERT_TRUE(form.Open());
    form.SpinEdit1->OnChange = [] { throw std::runtime_error("ﾌｧｲﾙが見つかりません"); };
    form.SpinEdit1->setFocus(Qt::TabFocusReason);
    SeenBox seen;
    ModalAnswer answer({ReadAndClose(seen)});

    // Down steps the field from 4 to 3 and so runs the throwing handler. The count is checked next
    // without waiting: the box must have been shown and answered within this call.
    QTest::keyClick(form.SpinEdit1, Qt::Key_Down);

    EXPECT_EQ(answer.Answered(), 1);
    // A message ending in kana gains a full stop; the one ending in ")" in the next test is shown
    // unchanged.
    EXPECT_EQ(seen.text, "ﾌｧｲﾙが見つかりません.");
    EXPECT_EQ(seen.caption, "TABULIX");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    // The step itself stands; the window is as it was and active again.
    EXPECT_EQ(form.SpinEdit1->Text(), "3");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EVENTUALLY_EQ(QApplication::activeWindow(), &form);
    form.SpinEdit1->OnChange = nullptr;
    QTest::keyClick(form.SpinEdit1, Qt::Key_Down);
    EXPECT_EQ(form.SpinEdit1->Text(), "2");
    EXPECT_EQ(answer.Unexpected(), 0);
}

TEST(ErrorBox, AnExceptionOutsideTheHandlersIsShownOnceBackInTheLoop) {
    SeenBox seen;
    ModalAnswer answer({ReadAndClose(seen)});
    // The exception leaves a plain timer callback, not a control's event handler, so the box is
    // waited for instead of being expected at once.
    QTimer::singleShot(0, [] { throw std::runtime_error("I/O ｴﾗｰ (5)"); });
    ASSERT_EVENTUALLY_EQ(answer.Answered(), 1);
    EXPECT_EQ(seen.text, "I/O ｴﾗｰ (5)");
    EXPECT_EQ(seen.caption, "TABULIX");
    bool loopRuns = false;
    QTimer::singleShot(0, [&] { loopRuns = true; });
    EXPECT_EVENTUALLY(loopRuns);
}

TEST(ErrorBox, ReleasesAHeldSpinButtonSoItStopsRepeating) {
    TestForm form;
    ASSERT_TRUE(form.Open());
    TSpinEdit::SetRepeatTiming(30, 10);
    // With room up to 1000, the limit cannot be what stops the steps from 10 and hide a repeat
    // that still runs.
    form.SpinEdit1->SetMaxValue(1000);
    form.SpinEdit1->SetText("10");
    int throws = 0;
    // Set after SetText, so only steps of the button are counted.
    form.SpinEdit1->OnChange = [&] {
        ++throws;
        throw std::runtime_error("x");
    };
    ModalAnswer answer({[](QWidget* box) { ClickOk(box); }});
    QTest::mousePress(form.SpinEdit1->UpButton(), Qt::LeftButton);  // never released
    ASSERT_EVENTUALLY_EQ(answer.Answered(), 1);
    RunTimersDueWithin(10 * (30 + 10));  // a repeat still running would step several times meanwhile
    // The timing is static, shared by all spin edits, so it is changed back for the tests that
    // follow.
    TSpinEdit::SetRepeatTiming(400, 100);
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(answer.Unexpected(), 0);
    EXPECT_EQ(form.SpinEdit1->Text(), "11");
}

}  // namespace
}  // namespace tabulix::test
