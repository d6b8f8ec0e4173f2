// Menu bar and items: structure, literal captions, clicks through the guard; using the menu beside the field.
#include <gtest/gtest.h>

#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "Palettes.h"
#include "TestForm.h"
#include "components/Menus.h"
#include "components/testing/ModalAnswer.h"
#include "tests/components/Waits.h"

namespace tabulix::test {
namespace {

// The description's menu, its handlers made observable, and one item's caption with an "&" in it.
class MenuForm : public TestForm {
  public:
    MenuForm() {
        LOAD1->OnClick = [this] { ++loads; };
        EXIT1->SetCaption("R&D");
        Version1->OnClick = [] { throw std::runtime_error("ﾌｧｲﾙが見つかりません"); };
    }
    int loads = 0;
};

TEST(Menus, BarHoldsTheItemsInOrderWithLiteralCaptionsAndTheSystemFont) {
    MenuForm form;
    ASSERT_TRUE(form.Open());
    QMenuBar* bar = form.MainMenu1->MenuBar();
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[0]->text(), "FILE");
    EXPECT_EQ(bar->actions()[1]->text(), "Version");
    QMenu* file = bar->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 2);
    EXPECT_EQ(file->actions()[0], form.LOAD1->Action());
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
    tabulix::testing::ModalAnswer answer({[&](QWidget* box) {
        text = tabulix::testing::MessageBoxText(box);
        tabulix::testing::ClickOk(box);
    }});
    form.Version1->Action()->trigger();
    EXPECT_EQ(text, "ﾌｧｲﾙが見つかりません.");
    EXPECT_TRUE(form.isVisible());
}

// F10 does what a lone Alt does: the menu bar takes the keyboard with its first menu marked and none
// opened; Esc gives the focus back to the control that had it.
TEST(Menus, F10ReachesTheMenuBarAsAloneAltDoes) {
    for (Qt::Key key : {Qt::Key_Alt, Qt::Key_F10}) {
        SCOPED_TRACE(key == Qt::Key_Alt ? "Alt" : "F10");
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

// Entered by keys, the bar draws its selected title in the highlight colour, in every palette, before any
// drop-down is open.
TEST(Menus, TheTitleSelectedByKeysIsHighlighted) {
    for (const char* name : kPaletteNames) {
        SCOPED_TRACE(name);
        PaletteScope palette(name);
        MenuForm form;
        ASSERT_TRUE(form.Open());
        QMenuBar* bar = form.MainMenu1->MenuBar();
        const QRect title = bar->actionGeometry(form.FILE1->Action());
        const QImage plain = bar->grab(title).toImage();
        QTest::keyClick(form.BitBtn1, Qt::Key_F10);
        ASSERT_EQ(bar->activeAction(), form.FILE1->Action());
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        const QImage selected = bar->grab(title).toImage();
        const QColor ground = bar->palette().color(QPalette::Window);
        EXPECT_GE(MarkPixels(selected, plain, ground), selected.width() * selected.height() / 2);
        QTest::keyClick(bar, Qt::Key_Escape);
    }
}

// A box opened from the menu, by keys or by the mouse, gives the focus back to the control that had it
// before the menu was entered, so that the keys reach that control again.
TEST(Menus, ABoxOpenedFromTheMenuGivesTheFocusBackToTheControl) {
    const std::pair<const char*, std::function<void(MenuForm&)>> ways[] = {
        {"F10, Right, Return",
         [](MenuForm& form) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
             QTest::keyClick(form.MainMenu1->MenuBar(), Qt::Key_Right);
             QTest::keyClick(form.MainMenu1->MenuBar(), Qt::Key_Return);
         }},
        {"a click on Version",
         [](MenuForm& form) {
             QMenuBar* bar = form.MainMenu1->MenuBar();
             QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                               bar->actionGeometry(form.Version1->Action()).center());
         }},
    };
    for (const auto& [name, open] : ways) {
        for (const bool fromField : {false, true}) {
            SCOPED_TRACE(std::string(name) + (fromField ? ", from the field" : ", from the button"));
            MenuForm form;
            ASSERT_TRUE(form.Open());
            QWidget* focus = fromField ? static_cast<QWidget*>(form.SpinEdit1) : form.BitBtn1;
            focus->setFocus(Qt::TabFocusReason);
            tabulix::testing::ModalAnswer answer({[](QWidget* box) {
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
            }});
            open(form);
            EXPECT_EQ(answer.Answered(), 1);
            EXPECT_EVENTUALLY_EQ(QApplication::activeWindow(), &form);
            EXPECT_EQ(QApplication::focusWidget(), focus);
        }
    }
}

// Using the menu moves the focus to the bar or a drop-down and back; the field is not left by that.
class MenuAndFieldTest : public ::testing::Test {
  public:
    void SetUp() override {
        ASSERT_TRUE(form.Open());
        field = form.SpinEdit1;
        field->setFocus(Qt::TabFocusReason);
        field->SetText("7");
        form.changes = 0;
    }
    QMenuBar* Bar() const { return form.MainMenu1->MenuBar(); }
    void Alt() {
        QTest::keyPress(&form, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(&form, Qt::Key_Alt, Qt::NoModifier);
    }
    static void Key(Qt::Key key) {
        QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                            : QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
    }

    MenuForm form;
    TSpinEdit* field = nullptr;
};

TEST_F(MenuAndFieldTest, UsingTheMenuAndComingBackLeavesTheFieldAsTyped) {
    struct Case {
        const char* name;
        std::function<void(MenuAndFieldTest&)> use;
    };
    const Case cases[] = {
        {"Alt alone, Esc",
         [](MenuAndFieldTest& t) {
             t.Alt();
             EXPECT_EQ(QApplication::focusWidget(), t.Bar());
             Key(Qt::Key_Escape);
         }},
        {"FILE by mouse, Esc, Esc",
         [](MenuAndFieldTest& t) {
             QMenuBar* bar = t.Bar();
             QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                               bar->actionGeometry(bar->actions()[0]).center());
             EXPECT_NE(QApplication::activePopupWidget(), nullptr);
             Key(Qt::Key_Escape);  // closes the drop-down, the bar keeps the keyboard
             EXPECT_EQ(QApplication::focusWidget(), bar);
             Key(Qt::Key_Escape);
         }},
        {"Alt, Down opens FILE, Esc, Esc",
         [](MenuAndFieldTest& t) {
             t.Alt();
             Key(Qt::Key_Down);
             EXPECT_NE(QApplication::activePopupWidget(), nullptr);
             Key(Qt::Key_Escape);
             Key(Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.use(*this);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->Text(), "7");
        EXPECT_EQ(form.changes, 0);
    }
}

TEST_F(MenuAndFieldTest, GoingFromTheMenuToAnotherControlLeavesTheField) {
    Alt();
    ASSERT_EQ(QApplication::focusWidget(), Bar());
    EXPECT_EQ(field->Text(), "7");
    form.BitBtn1->setFocus(Qt::MouseFocusReason);  // as a press on the close button does
    EXPECT_EQ(field->Text(), "4");
    EXPECT_EQ(form.changes, 1);
}

}  // namespace
}  // namespace tabulix::test
