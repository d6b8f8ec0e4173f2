// The plain message box: its text, title, single button and place, and the keys that close it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include "TestForm.h"
#include "components/MessageBox.h"
#include "components/testing/ModalAnswer.h"

namespace tabulix::test {
namespace {

using tabulix::testing::ModalAnswer;

// Opens the main window, then raises the plain message box once for each closing key. A
// ModalAnswer set up before the call is handed the box while ShowMessage is still waiting, copies
// the box's properties into locals and presses the key; the checks run on those copies once the
// box is closed.
class MessageBoxTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(form.Open()); }

    TestForm form;
};

TEST_F(MessageBoxTest, PlainMessageBoxClosesWithEnterOrEsc) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        QString text, caption;
        // Starts as an icon the box must not have, so the NoIcon check fails if the callback never
        // fills it in.
        QMessageBox::Icon icon = QMessageBox::Critical;
        int buttons = 0;
        QRect frame;
        ModalAnswer answer({[&](QWidget* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            frame = box->frameGeometry();
            QTest::keyClick(box, key);
        }});
        ShowMessage("TABULIX Version 0.90");
        EXPECT_EQ(answer.Answered(), 1);
        EXPECT_EQ(answer.Unexpected(), 0);  // the key closed it, not the watchdog
        EXPECT_EQ(text, "TABULIX Version 0.90");
        EXPECT_EQ(caption, "TABULIX");
        EXPECT_EQ(icon, QMessageBox::NoIcon);
        EXPECT_EQ(buttons, 1);
        // Centring is by the outer frame, title bar included, on the full screen geometry, not the
        // area left by panels.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(frame.left(), (screen.width() - frame.width()) / 2);
        EXPECT_EQ(frame.top(), (screen.height() - frame.height()) / 2);
    }
}

}  // namespace
}  // namespace tabulix::test
