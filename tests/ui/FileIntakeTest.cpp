// Files entering the window: through "LOAD" and its open prompt, and dropped from the desktop.

#include <sys/stat.h>

#include "tests/components/Waits.h"
#include "tests/convert/TempDir.h"
#include "tests/ui/MainWindowFixture.h"

namespace tabulix::test {
namespace {

using testing::AcceptFileDialog;
using testing::CancelDialog;
using testing::ClickOk;
using testing::MessageBoxText;
using testing::ModalAnswer;

using FileIntakeTest = MainWindowTest;

// Runs queued work (the drop handler) until the answers are used up, then whatever was queued meanwhile.
void SettleUntil(const ModalAnswer& answer, int answers) {
    // Drop returns before its handler runs, so the prompts only come up while events are processed
    // here. The second step gives a surplus prompt the chance to appear, so that a later check of
    // Unexpected() can count it.
    EXPECT_EVENTUALLY(answer.Answered() >= answers);
    RunQueuedWork();
}

// Builds the whole expected output file, with its tab and CRLF line ends: Array("out",
// "0x00000031") is "unsigned int", a tab, "out[]={", a line end, then "0x00000031};" and a last
// line end.
std::string Array(const std::string& name, const std::string& elements) {
    return "unsigned int\t" + name + "[]={\r\n" + elements + "};\r\n";
}

TEST_F(FileIntakeTest, CancelledLoadAsksNothingMore) {
    TempDir dir;
    // With a single answer prepared, a save prompt following the cancelled open prompt would count
    // as unexpected.
    ModalAnswer answer({[](QWidget* open) { CancelDialog(open); }});
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 1);
    RunQueuedWork();
    EXPECT_EQ(answer.Unexpected(), 0) << "no save prompt, no message";
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The five answers are used strictly in turn: open and save for the first LOAD, open for the
// second, save for the drop, open for the third. A prompt too many or too few would shift the
// later answers onto the wrong dialogs.
TEST_F(FileIntakeTest, LoadPresetsTheFileChosenLastAndKeepsItOverCancelAndDrops) {
    TempDir dir;
    WriteFile(dir / "first.bin", "a");
    WriteFile(dir / "dropped.bin", "b");
    std::string secondPreset, thirdPreset;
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
    // This LOAD picks first.bin but cancels its save prompt, so the choice has to be remembered
    // although nothing was converted.
    form->LOAD1->Action()->trigger();
    form->LOAD1->Action()->trigger();
    QMimeData data;
    data.setUrls({FileUrl(dir / "dropped.bin")});
    Drop(*form, data);
    // Two answers went to the first LOAD, one to the second and one to the drop. Waiting for the
    // fourth keeps the drop's save prompt from taking the answer meant for the next open prompt.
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
            // The proposed output name is taken from the typed name alone, as there is no such
            // file: nothing.dat gives nothing.C.
            preset = PresetPath(save);
            AcceptFileDialog(save, Q(dir / "nothing.C"));
        },
        [&](QWidget* box) {
            message = MessageBoxText(box);
            ClickOk(box);
        },
    });
    // The trigger returns only when its prompts are done, so the captured strings can be checked
    // at once, unlike after a drop.
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(preset, dir / "nothing.C");
    EXPECT_EQ(message, "ﾌｧｲﾙが見つかりません.");
    // The missing input must be noticed before the accepted output is created, or an empty
    // nothing.C would be left behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(FileIntakeTest, DropConvertsTheFirstFileOnly) {
    TempDir dir;
    WriteFile(dir / "one.bin", "1");
    WriteFile(dir / "two.bin", "2");
    WriteFile(dir / "three.bin", "3");
    std::string preset;
    // Three files are dropped but one answer is prepared, so a prompt for the second or third file
    // would show up in Unexpected().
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
    // The character 1 is byte 0x31, and a lone byte still fills a whole eight-digit element. The
    // array is named after the accepted output, out.C, not after the dropped one.bin.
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
    // Two answers are awaited because the folder is refused only after the save prompt has been
    // accepted.
    SettleUntil(answer, 2);
    // A folder's name is treated like a file's: what follows the dot is replaced, so my.folder
    // gives my.C.
    EXPECT_EQ(preset, dir / "my.C");
    EXPECT_EQ(message, "ﾌｧｲﾙへのｱｸｾｽが拒否されました.");
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.C"));
}

TEST_F(FileIntakeTest, DroppedNameThatIsNotUtf8ConvertsThatVeryFile) {
    TempDir dir;
    const std::string latin1 = dir / "caf\xE9.bin";  // é in Latin-1: not valid UTF-8
    // The two files differ in content so that the output tells which one was read: 0xE9 from the
    // real file, 0x3F from the one with the replacement character in its name.
    WriteFile(latin1, "\xE9");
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
    // Accepting the prompt untouched sends the name from the program into the dialog and back.
    // Byte E9 must survive that trip both in the file name and in the array name.
    ModalAnswer answer({[](QWidget* save) { testing::AcceptAsShown(save); }});
    QMimeData data;
    data.setUrls({FileUrl(dir / "caf\xE9.bin")});
    Drop(*form, data);
    SettleUntil(answer, 1);
    // Stops here if the file is missing, since ReadFile would throw.
    ASSERT_TRUE(std::filesystem::exists(dir / "caf\xE9.C"));
    EXPECT_EQ(ReadFile(dir / "caf\xE9.C"), Array("caf\xE9", "0x000000E9"));
}

TEST_F(FileIntakeTest, LongDroppedPathIsUsedWhole) {
    TempDir dir;
    std::string folder = dir.Path().string();
    // Six folders of 50 letters, each with its slash, add 306 characters. Each single name stays
    // short enough for ordinary file systems; only the path as a whole is long.
    for (int i = 0; i < 6; ++i)
        folder += "/" + std::string(50, static_cast<char>('a' + i));
    std::filesystem::create_directories(folder);
    const std::string input = folder + "/input.bin";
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
    // No answers are prepared, so a prompt of either kind would be unexpected.
    ModalAnswer answer({});
    QMimeData text;
    text.setText("just words");
    Drop(*form, text);
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/file.bin")});
    Drop(*form, remote);
    // The drop handler runs queued; checking before this would pass even if a prompt were still to
    // come.
    RunQueuedWork();
    EXPECT_EQ(answer.Unexpected(), 0);
}

TEST_F(FileIntakeTest, DroppedAddressWithAnEncodedNulIsNoLocalFile) {
    // Taken as a path, its NUL would cut it to "notes": that file would be read, and accepting the
    // proposed name would overwrite it with its own array.
    TempDir dir;
    WriteFile(dir / "notes", "keep");
    WriteFile(dir / "real.bin", "z");
    // The escape is added to the already encoded address, so it stays a real encoded NUL instead
    // of having its percent sign escaped again.
    const QUrl nul = QUrl::fromEncoded(FileUrl(dir / "notes").toEncoded() + "%00.txt");
    std::string preset;
    ModalAnswer answer({[&](QWidget* save) {
        preset = PresetPath(save);
        CancelDialog(save);
    }});
    QMimeData alone;
    alone.setUrls({nul});
    Drop(*form, alone);
    // No prompt is due here, so there is no answer to wait for. The prepared answer must still be
    // unused for the second drop.
    RunQueuedWork();
    EXPECT_EQ(answer.Answered(), 0);
    QMimeData both;
    // The unusable address comes first: the handler has to pass over it and take real.bin, not
    // give up on the whole drop.
    both.setUrls({nul, FileUrl(dir / "real.bin")});
    Drop(*form, both);
    SettleUntil(answer, 1);
    EXPECT_EQ(preset, dir / "real.C");
    EXPECT_EQ(ReadFile(dir / "notes"), "keep");
    EXPECT_EQ(answer.Unexpected(), 0);
}

}  // namespace
}  // namespace tabulix::test
