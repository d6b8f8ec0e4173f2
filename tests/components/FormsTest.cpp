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
#include <optional>

#include "TestForm.h"
#include "tests/components/Waits.h"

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

// Sends a whole drag onto the form's window at the field's place, as the desktop does, from a source that
// offers these actions with these keys held. The action the form answered the drop with; none if refused.
std::optional<Qt::DropAction> DropWith(TForm& form, QMimeData& data, QPoint at, Qt::DropActions offered,
                                       Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QWindow* window = form.windowHandle();
    const QPoint pos = at;  // window coordinates: the form is the window
    QDragEnterEvent enter(pos, offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(pos, offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(window, &move);
    if (!move.isAccepted())
        return std::nullopt;
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);  // what the source is told while dragging
    QDropEvent drop(pos, offered, &data, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(window, &drop);
    if (!drop.isAccepted())
        return std::nullopt;
    return drop.dropAction();
}

bool Drop(TForm& form, QMimeData& data, QPoint at) {
    return DropWith(form, data, at, Qt::CopyAction).has_value();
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
                  QUrl::fromEncoded("file:///tmp/notes%00.txt"),  // no file name holds a NUL
                  QUrl::fromEncoded("file:///tmp/%82%A0.bin"),    // a Shift-JIS name: not UTF-8
                  QUrl("file:///tmp/c#d.bin"),                    // parsed as a fragment: cut short
                  QUrl::fromEncoded("file:///tmp/c%23d.bin"), QUrl("file://localhost/tmp/b.bin")});
    ASSERT_TRUE(Drop(form, data, OnField()));  // over the field, which takes no drops of its own
    EXPECT_EQ(drops, 0);                       // not inside the drop's delivery
    EXPECT_EVENTUALLY_EQ(drops, 1);
    EXPECT_EQ(received, (std::vector<std::string>{"/tmp/in put/a.bin", "/tmp/\x82\xA0.bin", "/tmp/c#d.bin",
                                                  "/tmp/b.bin"}));
    EXPECT_EQ(form.SpinEdit1->Text(), "4");
}

TEST_F(DropTest, IgnoresDropsWithoutLocalFiles) {
    QMimeData text;
    text.setText("/tmp/a.bin");
    EXPECT_FALSE(Drop(form, text, OnField()));
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/a.bin")});
    EXPECT_FALSE(Drop(form, remote, QPoint(150, 5)));
    QMimeData refused;  // addresses that name no local file
    refused.setUrls(
        {QUrl::fromEncoded("file:///tmp/notes%00.txt"), QUrl("file:a.bin"), QUrl("file:///tmp/a?b")});
    EXPECT_FALSE(Drop(form, refused, OnField()));
    RunQueuedWork();  // a handler would have been queued
    EXPECT_EQ(drops, 0);
    EXPECT_EQ(form.SpinEdit1->Text(), "4");
}

TEST_F(DropTest, ADropIsAlwaysTakenAsACopy) {
    struct Case {
        const char* name;
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys;
        bool taken;
    };
    const Case cases[] = {
        {"copy or move", Qt::CopyAction | Qt::MoveAction, Qt::NoModifier, true},
        {"copy or move with Shift", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
        {"any with Ctrl+Shift", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
         Qt::ShiftModifier | Qt::ControlModifier, true},
        // A source that would not let the file be copied is not answered with a move either.
        {"move only", Qt::MoveAction, Qt::NoModifier, false},
        {"link only", Qt::LinkAction, Qt::NoModifier, false},
    };
    QMimeData data;
    data.setUrls({QUrl("file:///tmp/a.bin")});
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Qt::DropAction> action = DropWith(form, data, OnField(), c.offered, c.keys);
        EXPECT_EQ(action, c.taken ? std::optional(Qt::CopyAction) : std::nullopt);
        expected += c.taken ? 1 : 0;
        RunQueuedWork();  // the handler is queued by the drop
        EXPECT_EQ(drops, expected);
    }
}

}  // namespace
}  // namespace tabulix::test
