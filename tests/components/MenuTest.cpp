// Menu bar and items: structure, literal captions, clicks through the guard.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <stdexcept>

#include "TestForm.h"
#include "components/Menus.h"
#include "components/testing/ModalAnswer.h"

namespace tabulix::test {
namespace {

// Builds a small menu on the test form and checks its structure, its clicks and its keyboard
// access. An item's parent decides its place: items made on the main menu sit on the bar, those
// made on FILE1 in its drop-down. Triggering an item's Action runs its OnClick, which here either
// counts a load or throws, so that both ways out of a handler are covered.
class MenuForm : public TestForm {
  public:
    MenuForm() {
        MainMenu1 = new TMainMenu(this);
        FILE1 = new TMenuItem(MainMenu1);
        FILE1->SetCaption("FILE");
        LOAD1 = new TMenuItem(FILE1);
        LOAD1->SetCaption("LOAD");
        LOAD1->OnClick = [this] { ++loads; };
        EXIT1 = new TMenuItem(FILE1);
        EXIT1->SetCaption("R&D");
        Version1 = new TMenuItem(MainMenu1);
        Version1->SetCaption("Version");
        // The exception must not leave trigger(); its text is expected in a message box instead.
        Version1->OnClick = [] { throw std::runtime_error("ﾌｧｲﾙが見つかりません"); };
    }
    TMainMenu* MainMenu1;
    TMenuItem *FILE1, *LOAD1, *EXIT1, *Version1;
    int loads = 0;
};

TEST(Menus, BarHoldsTheItemsInOrderWithLiteralCaptionsAndTheSystemFont) {
    MenuForm form;
    ASSERT_TRUE(form.Open());
    QMenuBar* bar = form.MainMenu1->MenuBar();
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0]->text(), "FILE");
    EXPECT_EQ(bar->actions()[1]->text(), "Version");
    QMenu* file = bar->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 2);
    EXPECT_EQ(file->actions()[0], form.LOAD1->Action());
    // Qt takes a single "&" as marking the next letter, so a raw "R&D" would yield Alt+D. The
    // action must carry it escaped, while Caption() still returns it as set.
    EXPECT_TRUE(QKeySequence::mnemonic(form.EXIT1->Action()->text()).isEmpty());
    EXPECT_EQ(form.EXIT1->Caption(), "R&D");
    EXPECT_EQ(bar->actions()[1]->menu(), nullptr);  // Version is a command on the bar itself
    EXPECT_NE(QFontInfo(bar->font()).family(), "IPAPGothic");
}

TEST(Menus, ClicksRunTheHandlerThroughTheGuard) {
    MenuForm form;
    ASSERT_TRUE(form.Open());
    form.LOAD1->Action()->trigger();
    EXPECT_EQ(form.loads, 1);
    std::string text;
    // Set up before the trigger, which does not return until the box is closed.
    tabulix::testing::ModalAnswer answer({[&](QWidget* box) {
        text = tabulix::testing::MessageBoxText(box);
        tabulix::testing::ClickOk(box);
    }});
    form.Version1->Action()->trigger();
    // The full stop is not in the exception's text; the error box adds it.
    EXPECT_EQ(text, "ﾌｧｲﾙが見つかりません.");
    EXPECT_TRUE(form.isVisible());
}

// F10 does what a lone Alt does: the menu bar takes the keyboard with its first menu marked and none
// opened; Esc gives the focus back to the control that had it.
TEST(Menus, F10ReachesTheMenuBarAsAloneAltDoes) {
    for (Qt::Key key : {Qt::Key_Alt, Qt::Key_F10}) {
        SCOPED_TRACE(key == Qt::Key_Alt ? "Alt" : "F10");
        // A new form for each key, so no focus or menu state carries over from Alt to F10.
        MenuForm form;
        ASSERT_TRUE(form.Open());
        QMenuBar* bar = form.MainMenu1->MenuBar();
        form.SpinEdit1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form.SpinEdit1, key);
        EXPECT_EQ(QApplication::focusWidget(), bar);
        EXPECT_EQ(bar->activeAction(), form.FILE1->Action());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        QTest::keyClick(bar, Qt::Key_Escape);
        EXPECT_TRUE(form.SpinEdit1->hasFocus());
        EXPECT_EQ(form.loads, 0);
    }
}

}  // namespace
}  // namespace tabulix::test
