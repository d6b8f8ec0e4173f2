// Forms: the scaling of the description, outer size and first placement, drops. Built twice, for 96 and
// 144 pixels per inch; each build checks that it runs at the resolution its table is for.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QFontInfo>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "TestForm.h"

#ifndef TABULIX_TEST_FONT_DPI
#define TABULIX_TEST_FONT_DPI 96
#endif

namespace tabulix::test {
namespace {

struct Scaled {
    int formFontPixels;
    int fieldFontPixels;
    QRect label, button, field;
};

Scaled Expected() {
    if (TABULIX_TEST_FONT_DPI == 144)
        // Form font 12 * 144/96 = 18 pixels; everything else by 18/12, halves rounded up.
        return {18, 20, QRect(9, 0, 36, 18), QRect(164, 20, 126, 42), QRect(0, 20, 146, 33)};
    return {12, 13, QRect(6, 0, 24, 12), QRect(109, 13, 84, 28), QRect(0, 13, 97, 22)};
}

TEST(FormScaling, ScalesTheDescriptionByTheMeasuredFontAndKeepsTheOuterSize) {
    ASSERT_EQ(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()), TABULIX_TEST_FONT_DPI);
    const Scaled expected = Expected();
    TestForm form;
    ASSERT_TRUE(form.Open());

    EXPECT_EQ(QFontInfo(form.font()).family(), "IPAPGothic");
    EXPECT_EQ(QFontInfo(form.font()).pixelSize(), expected.formFontPixels);
    EXPECT_EQ(QFontInfo(form.Label1->font()).pixelSize(), expected.formFontPixels);
    EXPECT_EQ(QFontInfo(form.BitBtn1->font()).pixelSize(), expected.formFontPixels);
    EXPECT_EQ(QFontInfo(form.SpinEdit1->font()).pixelSize(), expected.fieldFontPixels);
    EXPECT_EQ(form.Label1->geometry(), expected.label);
    EXPECT_EQ(form.BitBtn1->geometry(), expected.button);
    EXPECT_EQ(form.SpinEdit1->geometry(), expected.field);

    EXPECT_EQ(form.frameGeometry().size(), QSize(208, 113));
}

TEST(FormPlacement, CentredOnTheScreenWhenFirstShownAndNeverAgain) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TestForm form;
    ASSERT_TRUE(form.Open());
    EXPECT_EQ(form.frameGeometry().topLeft(),
              screen.topLeft() + QPoint((screen.width() - 208) / 2, (screen.height() - 113) / 2));

    const QRect button = form.BitBtn1->geometry();
    form.move(10, 20);
    form.resize(400, 300);
    form.hide();
    form.show();
    EXPECT_EQ(form.pos(), QPoint(10, 20));
    EXPECT_EQ(form.BitBtn1->geometry(), button);  // resizing leaves the controls where they are
}

// Sends a whole drag onto the form's window at the field's place, as the desktop does.
bool Drop(TForm& form, QMimeData& data, QPoint at) {
    QWindow* window = form.windowHandle();
    const QPoint pos = at;  // window coordinates: the form is the window
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

class DropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(form.Open());
        form.AcceptDroppedFiles([this](std::vector<std::string> paths) {
            ++drops;
            received = std::move(paths);
        });
    }
    QPoint OnField() const { return form.SpinEdit1->mapTo(&form, QPoint(5, 5)); }

    TestForm form;
    int drops = 0;
    std::vector<std::string> received;
};

TEST_F(DropTest, DeliversTheLocalPathsAsExactBytesAfterTheDrop) {
    QMimeData data;
    data.setUrls({QUrl("file:///tmp/in%20put/a.bin"), QUrl("http://example.com/x.bin"),
                  QUrl::fromEncoded("file:///tmp/%82%A0.bin"),  // a Shift-JIS name: not UTF-8
                  QUrl("file://localhost/tmp/b.bin")});
    ASSERT_TRUE(Drop(form, data, OnField()));  // over the field, which takes no drops of its own
    EXPECT_EQ(drops, 0);                       // not inside the drop's delivery
    QTRY_COMPARE(drops, 1);
    EXPECT_EQ(received, (std::vector<std::string>{"/tmp/in put/a.bin", "/tmp/\x82\xA0.bin", "/tmp/b.bin"}));
    EXPECT_EQ(form.SpinEdit1->Text(), "4");
}

TEST_F(DropTest, IgnoresDropsWithoutLocalFiles) {
    QMimeData text;
    text.setText("/tmp/a.bin");
    EXPECT_FALSE(Drop(form, text, OnField()));
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/a.bin")});
    EXPECT_FALSE(Drop(form, remote, QPoint(150, 5)));
    QTest::qWait(20);
    EXPECT_EQ(drops, 0);
    EXPECT_EQ(form.SpinEdit1->Text(), "4");
}

}  // namespace
}  // namespace tabulix::test
