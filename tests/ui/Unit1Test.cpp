// The main window (ui/Unit1) as a user meets it, driven offscreen: its layout, the width field's rule that
// skips 3, the version box, the close button at start and conversions through the window; files entering
// it through "LOAD" and its open prompt and dropped from the desktop; and the window while another program
// holds the lock of its output's folder (the conversion gives up after the bound with the error box of a
// lock violation, the files as they were, and the window goes on).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "convert/Version.h"
#include "tests/components/Waits.h"
#include "tests/convert/TempDir.h"
#include "tests/support/LockHolder.h"
#include "tests/ui/MainWindowFixture.h"

namespace tabulix::test {
namespace {

using testing::AcceptFileDialog;
using testing::CancelDialog;
using testing::ClickOk;
using testing::DialogCaption;
using testing::MessageBoxText;
using testing::ModalAnswer;

TEST_F(MainWindowTest, StartsWithWidthFourAndTheCloseButtonFocused) {
    EXPECT_EQ(form->SpinEdit1->Text(), "4");
    // The stored width is not a copy of the field: at start it is 1 while the field shows 4. The
    // cases of WidthRuleTest begin from this pair.
    EXPECT_EQ(PreviousWidth, 1);
    EXPECT_TRUE(form->BitBtn1->hasFocus());
    EXPECT_EQ(form->Caption(), "TABULIX");
}

TEST_F(MainWindowTest, EnterRightAfterStartClosesTheWindow) {
    // The key goes to whatever holds the focus, not to the button by name, so the test also fails
    // if the focus starts elsewhere.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, LayoutFollowsTheDescriptionAndStaysOnResize) {
    // The rectangles below are plain pixels and hold only at a scale of 1, so another scale stops
    // the test here instead of failing each number.
    ASSERT_EQ(form->Scale().Numerator, form->Scale().Denominator) << "the layout table is for 96 dpi";
    EXPECT_EQ(form->frameGeometry().size(), QSize(208, 113));
    const auto expect = [&] {
        EXPECT_EQ(form->Label1->geometry(), QRect(6, 0, 24, 12));
        EXPECT_EQ(form->BitBtn1->geometry(), QRect(109, 13, 84, 28));
        EXPECT_EQ(form->SpinEdit1->geometry(), QRect(0, 13, 97, 22));
    };
    expect();
    // First larger, then smaller than the starting 208 by 113. At a width of 120 the close button,
    // which reaches to 109 + 84 = 193, no longer fits, and still must not move. Events are
    // processed after each resize so that a layout reacting to it would have run before the check.
    form->resize(400, 300);
    QApplication::processEvents();
    expect();
    form->resize(120, 60);
    QApplication::processEvents();
    expect();
}

TEST_F(MainWindowTest, VersionBoxShowsTheVersionUnderTheTitle) {
    std::string text, caption;
    // The answers must be in place before the action is triggered: the box is modal, so trigger()
    // returns only once this handler has closed it, and the texts can be checked straight after.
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
    // Both timers fire only once exec() runs the loop. The second ends it with 1 after five
    // seconds, so an exit item that does nothing fails the comparison with 0 instead of hanging
    // the test.
    QTimer::singleShot(0, [&] { form->EXIT1->Action()->trigger(); });
    QTimer::singleShot(5000, [&] { QApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
}

// Each step acts on the width field as a user would: 'v' Down key, '^' Up key, '3' selects all and types
// 3, 'x' selects all and deletes it.
struct WidthCase {
    // Becomes the end of the test's name, so it must be unique among the cases and hold only what
    // googletest allows there: letters, digits and underscores.
    const char* name;
    const char* steps;
    const char* text;
    // The stored width after the last step, which may differ from the text: after "v^x" the field
    // is empty and 1 is stored.
    int previousWidth;
};

// MainWindowTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WidthRuleTest : public MainWindowTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(WidthRuleTest, ThreeNeverStays) {
    TSpinEdit& field = *form->SpinEdit1;
    // The focus starts on the close button; Tab takes it to the field as a user would, and the
    // keys below are meaningful only once it is there.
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
                // With everything selected the 3 replaces the text. Otherwise it would join the
                // digits already there and the field would not hold a 3 at all.
                field.selectAll();
                QTest::keyClick(&field, Qt::Key_3);
                break;
            case 'x':
                field.selectAll();
                QTest::keyClick(&field, Qt::Key_Backspace);
                break;
        }
    }
    EXPECT_EQ(field.Text(), GetParam().text);
    EXPECT_EQ(PreviousWidth, GetParam().previousWidth);
}

// What a typed 3 turns into follows from the stored width, not from the text it replaces. In "v3"
// Down skips from 4 to 2 and stores 2, so the 3 moves on up to 4. In "3" the field shows 4 but 1
// is still stored, so the 3 becomes 2. In "v^x3" the deletion has stored 1, which gives 2 again.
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
    WriteFile(dir / "in.bin", RandomBytes(1000, 7));
    std::filesystem::create_directory(dir.Path() / "core");
    // The expected text comes from the core itself, with the width 4 the field starts with. It
    // goes to a subfolder so that it can also be called out.C: the array is named after the output
    // file, and another name would make the two texts differ.
    Convert(dir / "in.bin", dir / "core/out.C", 4);

    std::string preset;
    ModalAnswer answer({
        [&](QWidget* open) { AcceptFileDialog(open, Q(dir / "in.bin")); },
        [&](QWidget* save) {
            // Read before the prompt is accepted, as accepting puts another name in its place. The
            // proposal is the input's path with its extension replaced: in.bin gives in.C.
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
    // The handlers are used in order, one for each dialog, across both conversions: the first
    // three serve the failing one, the last two the one after it.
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
    ASSERT_TRUE(form->isVisible());

    // Goes through the same window again, to show that the failure left nothing behind that stops
    // the next conversion.
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 5);
    EXPECT_EQ(answer.Unexpected(), 0);
    ASSERT_TRUE(std::filesystem::exists(dir / "abc.C"));
    // The first byte is the lowest: 61, 62, 63 for "abc" make 0x00636261, the fourth byte being
    // filled with zero.
    EXPECT_EQ(ReadFile(dir / "abc.C"), "unsigned int\tabc[]={\r\n0x00636261};\r\n");
}

TEST_F(MainWindowTest, AWidthTypedButNotLeftReachesTheConversion) {
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    // The field keeps the focus while the action is triggered directly, so no step here makes it
    // settle its text before LOAD starts.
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

// Files entering the window: through "LOAD" and its open prompt, and dropped from the desktop.

using FileIntakeTest = MainWindowTest;

// Runs queued work (the drop handler) until the answers are used up, then whatever was queued meanwhile.
void SettleUntil(const ModalAnswer& answer, int answers) {
    EXPECT_EVENTUALLY(answer.Answered() >= answers);
    // Lets a further prompt queued behind the last expected one come up, so that a check of
    // Unexpected() after this call would see it.
    RunQueuedWork();
}

// The whole text expected of an output file, line ends included. The elements go in as they stand,
// so more than one must bring their own separators.
std::string Array(const std::string& name, const std::string& elements) {
    return "unsigned int\t" + name + "[]={\r\n" + elements + "};\r\n";
}

TEST_F(FileIntakeTest, CancelledLoadAsksNothingMore) {
    TempDir dir;
    ModalAnswer answer({[](QWidget* open) { CancelDialog(open); }});
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 1);
    // A prompt that was only queued would not have shown yet; running the queue first gives the
    // check below something to catch.
    RunQueuedWork();
    EXPECT_EQ(answer.Unexpected(), 0) << "no save prompt, no message";
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(FileIntakeTest, LoadPresetsTheFileChosenLastAndKeepsItOverCancelAndDrops) {
    TempDir dir;
    WriteFile(dir / "first.bin", "a");
    WriteFile(dir / "dropped.bin", "b");
    std::string secondPreset, thirdPreset;
    // Five dialogs in order: open and save for the first LOAD, open for the second, save for the
    // drop, open for the third.
    ModalAnswer answer({
        [&](QWidget* open) { AcceptFileDialog(open, Q(dir / "first.bin")); },
        [&](QWidget* save) { CancelDialog(save); },
        [&](QWidget* open) {
            secondPreset = PresetPath(open);
            CancelDialog(open);
        },
        [&](QWidget* save) { CancelDialog(save); },  // the drop's
        [&](QWidget* open) {
            thirdPreset = PresetPath(open);
            CancelDialog(open);
        },
    });
    form->LOAD1->Action()->trigger();
    form->LOAD1->Action()->trigger();
    QMimeData data;
    data.setUrls({FileUrl(dir / "dropped.bin")});
    Drop(*form, data);
    // The two LOADs used three answers and the drop's save prompt is the fourth. The third LOAD
    // must wait for it, or the handlers would meet the wrong dialogs.
    SettleUntil(answer, 4);
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 5);
    EXPECT_EQ(secondPreset, dir / "first.bin");
    EXPECT_EQ(thirdPreset, dir / "first.bin");
}

TEST_F(FileIntakeTest, ATypedMissingFileAsksForTheOutputThenFails) {
    TempDir dir;
    std::string preset, message;
    ModalAnswer answer({
        [&](QWidget* open) { AcceptFileDialog(open, Q(dir / "nothing.dat")); },
        [&](QWidget* save) {
            preset = PresetPath(save);
            AcceptFileDialog(save, Q(dir / "nothing.C"));
        },
        [&](QWidget* box) {
            message = MessageBoxText(box);
            ClickOk(box);
        },
    });
    form->LOAD1->Action()->trigger();
    // The output is asked for before the input is found not to exist, so the proposal is still
    // made from the typed name.
    EXPECT_EQ(preset, dir / "nothing.C");
    EXPECT_EQ(message, "ﾌｧｲﾙが見つかりません.");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(FileIntakeTest, DropConvertsTheFirstFileOnly) {
    TempDir dir;
    WriteFile(dir / "one.bin", "1");
    WriteFile(dir / "two.bin", "2");
    WriteFile(dir / "three.bin", "3");
    std::string preset;
    ModalAnswer answer({[&](QWidget* save) {
        preset = PresetPath(save);
        AcceptFileDialog(save, Q(dir / "out.C"));
    }});
    QMimeData data;
    data.setUrls({FileUrl(dir / "one.bin"), FileUrl(dir / "two.bin"), FileUrl(dir / "three.bin")});
    Drop(*form, data);
    SettleUntil(answer, 1);
    EXPECT_EQ(answer.Unexpected(), 0) << "exactly one save prompt";
    EXPECT_EQ(preset, dir / "one.C");
    // The character "1" is the byte 0x31. A 32 or 33 here would mean that the second or third file
    // was taken.
    EXPECT_EQ(ReadFile(dir / "out.C"), Array("out", "0x00000031"));
}

TEST_F(FileIntakeTest, DroppedFolderIsProposedByTheNameRuleThenRefused) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "my.folder");
    std::string preset, message;
    ModalAnswer answer({
        [&](QWidget* save) {
            preset = PresetPath(save);
            AcceptFileDialog(save, Q(dir / "folder.C"));
        },
        [&](QWidget* box) {
            message = MessageBoxText(box);
            ClickOk(box);
        },
    });
    QMimeData data;
    data.setUrls({FileUrl(dir / "my.folder")});
    Drop(*form, data);
    SettleUntil(answer, 2);
    // The folder's name is treated like a file's: what follows the dot is replaced, so my.folder
    // gives my.C. The refusal comes only after the save prompt is accepted.
    EXPECT_EQ(preset, dir / "my.C");
    EXPECT_EQ(message, "ﾌｧｲﾙへのｱｸｾｽが拒否されました.");
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.C"));
}

TEST_F(FileIntakeTest, DroppedNameThatIsNotUtf8ConvertsThatVeryFile) {
    TempDir dir;
    const std::string latin1 = dir / "caf\xE9.bin";  // é in Latin-1: not valid UTF-8
    WriteFile(latin1, "\xE9");
    // Its content differs on purpose: converting this file by mistake would give 0x0000003F
    // instead of 0x000000E9.
    WriteFile(dir / "caf\xEF\xBF\xBD.bin", "?");  // the name a lossy decoding would reach instead
    ModalAnswer answer({[&](QWidget* save) { AcceptFileDialog(save, Q(dir / "out.C")); }});
    QMimeData data;
    data.setUrls({FileUrl(latin1)});
    Drop(*form, data);
    SettleUntil(answer, 1);
    EXPECT_EQ(ReadFile(dir / "out.C"), Array("out", "0x000000E9"));
}

TEST_F(FileIntakeTest, ProposedNameThatIsNotUtf8KeepsItsBytesWhenAccepted) {
    TempDir dir;
    WriteFile(dir / "caf\xE9.bin", "\xE9");
    // Accepted without typing a name, so the output's name comes from the window's own proposal
    // and the odd byte has to survive the way into the prompt and back.
    ModalAnswer answer({[](QWidget* save) { testing::AcceptAsShown(save); }});
    QMimeData data;
    data.setUrls({FileUrl(dir / "caf\xE9.bin")});
    Drop(*form, data);
    SettleUntil(answer, 1);
    ASSERT_TRUE(std::filesystem::exists(dir / "caf\xE9.C"));
    EXPECT_EQ(ReadFile(dir / "caf\xE9.C"), Array("caf\xE9", "0x000000E9"));
}

TEST_F(FileIntakeTest, LongDroppedPathIsUsedWhole) {
    TempDir dir;
    std::string folder = dir.Path().string();
    for (int i = 0; i < 6; ++i)
        folder += "/" + std::string(50, static_cast<char>('a' + i));
    std::filesystem::create_directories(folder);
    const std::string input = folder + "/input.bin";
    // Six folders of 50 characters, each with its slash, make 306 before the rest is counted, so
    // this holds for whatever temporary folder the system has. Each single name stays well below
    // the usual limit of 255 bytes.
    ASSERT_GT(input.size(), 300u);
    WriteFile(input, "z");
    std::string preset;
    ModalAnswer answer({[&](QWidget* save) {
        preset = PresetPath(save);
        AcceptFileDialog(save, Q(dir / "out.C"));
    }});
    QMimeData data;
    data.setUrls({FileUrl(input)});
    Drop(*form, data);
    SettleUntil(answer, 1);
    EXPECT_EQ(preset, folder + "/input.C");
    EXPECT_EQ(ReadFile(dir / "out.C"), Array("out", "0x0000007A"));
}

TEST_F(FileIntakeTest, DropWithoutALocalFileDoesNothing) {
    // With no handlers at all, a dialog of either drop would count as unexpected.
    ModalAnswer answer({});
    QMimeData text;
    text.setText("just words");
    Drop(*form, text);
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/file.bin")});
    Drop(*form, remote);
    // Drop() returns before its handler runs, so without this the check would pass before anything
    // could have happened.
    RunQueuedWork();
    EXPECT_EQ(answer.Unexpected(), 0);
}

TEST_F(FileIntakeTest, DroppedAddressWithAnEncodedNulIsNoLocalFile) {
    // Taken as a path, its NUL would cut it to "notes": that file would be read, and accepting the
    // proposed name would overwrite it with its own array.
    TempDir dir;
    WriteFile(dir / "notes", "keep");
    WriteFile(dir / "real.bin", "z");
    // The escape is appended to the encoded form and parsed as encoded; added to a plain path, its
    // percent sign would itself be escaped and no NUL would arise.
    const QUrl nul = QUrl::fromEncoded(FileUrl(dir / "notes").toEncoded() + "%00.txt");
    std::string preset;
    ModalAnswer answer({[&](QWidget* save) {
        preset = PresetPath(save);
        CancelDialog(save);
    }});
    QMimeData alone;
    alone.setUrls({nul});
    Drop(*form, alone);
    RunQueuedWork();
    EXPECT_EQ(answer.Answered(), 0);
    QMimeData both;
    // The address with the NUL comes first, yet the proposal must be real.C: such an entry is
    // passed over and does not use up the one file a drop converts.
    both.setUrls({nul, FileUrl(dir / "real.bin")});
    Drop(*form, both);
    SettleUntil(answer, 1);
    EXPECT_EQ(preset, dir / "real.C");
    EXPECT_EQ(ReadFile(dir / "notes"), "keep");
    EXPECT_EQ(answer.Unexpected(), 0);
}

// The window while another program holds the lock of its output's folder.

TEST_F(MainWindowTest, AFolderLockHeldByAnotherProgramEndsInTheLockViolationsBox) {
    TempDir dir;
    WriteFile(dir / "in.bin", "abc");
    WriteFile(dir / "out.C", "old text\n");
    // Declared after the folder and so destroyed before it: the lock's holder is gone by the time
    // the folder is removed.
    const LockHolder holder(dir.Path());
    std::string message;
    ModalAnswer answer({
        [&](QWidget* open) { AcceptFileDialog(open, Q(dir / "in.bin")); },
        [&](QWidget* save) { AcceptFileDialog(save, Q(dir / "out.C")); },
        [&](QWidget* box) {
            message = MessageBoxText(box);
            ClickOk(box);
        },
    });
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 3);
    EXPECT_EQ(message, "I/O ｴﾗｰ (33)");  // no full stop after ")"
    EXPECT_EQ(ReadFile(dir / "out.C"), "old text\n");
    // The whole folder is listed, not just the output checked, so that a temporary file left by
    // the abandoned conversion would show.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"in.bin", "out.C"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor outlived the conversion";
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace tabulix::test
