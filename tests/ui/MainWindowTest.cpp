// The main window as a user meets it: its layout, the width field's rule that skips 3, the version box,
// the close button at start, and conversions through the window.

#include <QSignalSpy>

#include "convert/Version.h"
#include "tests/convert/TempDir.h"
#include "tests/ui/MainWindowFixture.h"

namespace tabulix::test {
namespace {

using testing::AcceptFileDialog;
using testing::ClickOk;
using testing::DialogCaption;
using testing::MessageBoxText;
using testing::ModalAnswer;

TEST_F(MainWindowTest, StartsWithWidthFourAndTheCloseButtonFocused) {
    EXPECT_EQ(form->SpinEdit1->Text(), "4");
    // The stored width starts at 1 although the field shows 4. The width cases below that begin
    // with no change, or with a 3, depend on this.
    EXPECT_EQ(PreviousWidth, 1);
    EXPECT_TRUE(form->BitBtn1->hasFocus());
    EXPECT_EQ(form->Caption(), "TABULIX");
}

TEST_F(MainWindowTest, EnterRightAfterStartClosesTheWindow) {
    // The key goes to whichever widget has the focus, which at start is the close button, so
    // Return presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, LayoutFollowsTheDescriptionAndStaysOnResize) {
    // The rectangles below are plain pixels and hold only at a scale of one to one, so another
    // scale ends the test here.
    ASSERT_EQ(form->Scale().Numerator, form->Scale().Denominator) << "the layout table is for 96 dpi";
    EXPECT_EQ(form->frameGeometry().size(), QSize(208, 113));
    const auto expect = [&] {
        EXPECT_EQ(form->Label1->geometry(), QRect(6, 0, 24, 12));
        EXPECT_EQ(form->BitBtn1->geometry(), QRect(109, 13, 84, 28));
        EXPECT_EQ(form->SpinEdit1->geometry(), QRect(0, 13, 97, 22));
    };
    expect();
    form->resize(400, 300);
    // Lets pending resize and layout events be handled first; otherwise the check could see the
    // old positions by chance.
    QApplication::processEvents();
    expect();
    // The button reaches to x = 109 + 84 = 193, beyond a width of 120, so this shows that controls
    // are neither moved nor shrunk to fit.
    form->resize(120, 60);
    QApplication::processEvents();
    expect();
}

TEST_F(MainWindowTest, VersionBoxShowsTheVersionUnderTheTitle) {
    std::string text, caption;
    ModalAnswer answer({[&](QWidget* box) {
        text = MessageBoxText(box);
        caption = DialogCaption(box);
        ClickOk(box);
    }});
    form->Version1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_EQ(text, "TABULIX Version " + std::string(VersionNumber));
    EXPECT_EQ(caption, "TABULIX");
}

TEST_F(MainWindowTest, ExitEndsTheEventLoop) {
    QTimer::singleShot(0, [&] { form->EXIT1->Action()->trigger(); });
    // A bound for the loop: if EXIT does not end it, this ends it after five seconds with code 1,
    // and the comparison with 0 fails instead of the test hanging.
    QTimer::singleShot(5000, [&] { QApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
}

// Each step acts on the width field as a user would: 'v' Down key, '^' Up key, '3' selects all and types
// 3, 'x' selects all and deletes it.
struct WidthCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits only.
    const char* name;
    const char* steps;
    const char* text;
    // The expected PreviousWidth after the last step. It can differ from the shown text: after a
    // lone Up key the field shows 4 while 1 is still stored.
    int previousWidth;
};

// SetUp builds a new window for each case, so the steps start from a field showing 4.
class WidthRuleTest : public MainWindowTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WidthRuleTest, ThreeNeverStays) {
    TSpinEdit& field = *form->SpinEdit1;
    // The close button has the focus at start; Tab moves it to the width field, as a user would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(field.hasFocus());
    for (const char* step = GetParam().steps; *step; ++step) {
        switch (*step) {
            case 'v':
                QTest::keyClick(&field, Qt::Key_Down);
                break;
            case '^':
                QTest::keyClick(&field, Qt::Key_Up);
                break;
            case '3':
                // With the text selected, the digit replaces it: 4 becomes 3, not 43 or 34.
                field.selectAll();
                QTest::keyClick(&field, Qt::Key_3);
                break;
            case 'x':
                // Deleting the selection empties the field with one key press.
                field.selectAll();
                QTest::keyClick(&field, Qt::Key_Backspace);
                break;
        }
    }
    EXPECT_EQ(field.Text(), GetParam().text);
    EXPECT_EQ(PreviousWidth, GetParam().previousWidth);
}

// In these cases the stored width decides where a 3 goes. After "v" it is 2, so a typed 3 becomes
// 4. With the field untouched it is 1, so a 3 typed over the shown 4 becomes 2. In "v^x3" the
// stored width is 4 after "v^", deleting sets it to 1, and the 3 then gives 2.
INSTANTIATE_TEST_SUITE_P(Steps, WidthRuleTest,
                         ::testing::Values(WidthCase{"DownFromFourGivesTwo", "v", "2", 2},
                                           WidthCase{"DownFromTwoGivesOne", "vv", "1", 1},
                                           WidthCase{"DownStopsAtOne", "vvv", "1", 1},
                                           WidthCase{"UpFromOneGivesTwo", "vv^", "2", 2},
                                           WidthCase{"UpFromTwoGivesFour", "v^", "4", 4},
                                           // No change runs: the width stored at creation stays.
                                           WidthCase{"UpFromFourStays", "^", "4", 1},
                                           WidthCase{"ThreeOverTwoGivesFour", "v3", "4", 4},
                                           WidthCase{"ThreeOverOneGivesTwo", "vv3", "2", 2},
                                           WidthCase{"ThreeOverFourGivesTwo", "3", "2", 2},
                                           WidthCase{"ThreeAfterDeletingGivesTwo", "v^x3", "2", 2},
                                           WidthCase{"EmptyFieldStoresOne", "v^x", "", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, ConvertsThroughTheWindowLikeTheCore) {
    TempDir dir;
    // The fixed seed gives the same 1000 bytes on each run, so a failure can be repeated.
    WriteFile(dir / "in.bin", RandomBytes(1000, 7));
    std::filesystem::create_directory(dir.Path() / "core");
    // The reference uses width 4, which the window's field shows at start. Both outputs are called
    // out.C because the array takes its name from the file; the folder core keeps them apart.
    Convert(dir / "in.bin", dir / "core/out.C", 4);

    std::string preset;
    ModalAnswer answer({
        [&](QWidget* open) { AcceptFileDialog(open, Q(dir / "in.bin")); },
        [&](QWidget* save) {
            preset = PresetPath(save);
            AcceptFileDialog(save, Q(dir / "out.C"));
        },
    });
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 2);
    EXPECT_EQ(answer.Unexpected(), 0);
    EXPECT_EQ(preset, dir / "in.C");
    EXPECT_EQ(ReadFile(dir / "out.C"), ReadFile(dir / "core/out.C"));
}

TEST_F(MainWindowTest, AFailedConversionShowsTheErrorAndTheWindowGoesOn) {
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    std::string message, caption;
    // The first three answers serve the failing LOAD, the last two the LOAD that follows it in the
    // same window.
    ModalAnswer answer({
        [&](QWidget* open) { AcceptFileDialog(open, Q(dir / "missing.bin")); },
        [&](QWidget* save) { AcceptFileDialog(save, Q(dir / "missing.C")); },
        [&](QWidget* box) {
            message = MessageBoxText(box);
            caption = DialogCaption(box);
            ClickOk(box);
        },
        [&](QWidget* open) { AcceptFileDialog(open, Q(dir / "in.bin")); },
        [&](QWidget* save) { AcceptFileDialog(save, Q(dir / "abc.C")); },
    });
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(message, "ﾌｧｲﾙが見つかりません.");
    EXPECT_EQ(caption, "TABULIX");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.C"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor outlived the failed conversion";
    // The second LOAD needs a live window, so the test ends here if the error closed it.
    ASSERT_TRUE(form->isVisible());

    form->LOAD1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 5);
    EXPECT_EQ(answer.Unexpected(), 0);
    ASSERT_TRUE(std::filesystem::exists(dir / "abc.C"));
    // The bytes 61, 62 and 63 fill one element from its low end, and the missing fourth byte is
    // 00, which gives 0x00636261.
    EXPECT_EQ(ReadFile(dir / "abc.C"), "unsigned int\tabc[]={\r\n0x00636261};\r\n");
}

TEST_F(MainWindowTest, AWidthTypedButNotLeftReachesTheConversion) {
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    // The focus stays in the field while LOAD is triggered, so the typed 7 has not been settled by
    // leaving the field when the conversion asks for the width.
    form->SpinEdit1->setFocus();
    form->SpinEdit1->SetText("7");
    ModalAnswer answer({
        [&](QWidget* open) { AcceptFileDialog(open, Q(dir / "in.bin")); },
        [&](QWidget* save) { AcceptFileDialog(save, Q(dir / "abc.C")); },
    });
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 2);
    // 7 is settled as the field would settle it on leaving: 4.
    EXPECT_EQ(ReadFile(dir / "abc.C"), "unsigned int\tabc[]={\r\n0x00636261};\r\n");
}

}  // namespace
}  // namespace tabulix::test
