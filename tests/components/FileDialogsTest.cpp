// The open and save prompts: settings, placement, answers, and the boxes that follow them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <functional>
#include <utility>

#include "TestForm.h"
#include "components/BusyCursor.h"
#include "components/ErrorBox.h"
#include "components/FileDialogs.h"
#include "components/MessageBox.h"
#include "components/testing/ModalAnswer.h"
#include "tests/components/Waits.h"

namespace tabulix::test {
namespace {

using tabulix::testing::AcceptFileDialog;
using tabulix::testing::CancelDialog;
using tabulix::testing::ClickOk;
using tabulix::testing::ModalAnswer;

// Runs the open and save prompts and the message and error boxes over a live form, with scripted
// callbacks standing in for the user. Each test hands its callbacks to a ModalAnswer before the
// blocking call, because they must run while the dialog is up. What a callback notes in local
// variables is checked once the call has returned, together with FileName, the number of dialogs
// answered and, in places, the number nobody expected. Paths are compared as encoded file name
// bytes, the form in which FileName holds them.
std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Creates an empty file, or empties one that is there. A failed assertion leaves only this helper;
// the calling test goes on.
void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class PromptTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so tests can rely on the folder and
    // the open form.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(form.Open());
    }
    QString In(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Declared before the form, so the folder is removed only after the form is gone.
    QTemporaryDir dir;
    TestForm form;
};

// What a file prompt looked like while it was up.
struct SeenPrompt {
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFiles;
    QFileDialog::Options options;
    // "unset" differs from the empty suffix the prompts must have, so a callback that never ran
    // cannot pass for one that read it.
    QString defaultSuffix = "unset", directory, name;
    int nameLength = 0;
    Qt::WindowModality modality = Qt::NonModal;
    QRect frame;
};

// The callback keeps a reference to seen, which must outlive the ModalAnswer, but its own copy of
// then. It reads everything before calling then, which closes the dialog.
ModalAnswer::Answer Inspect(SeenPrompt& seen, std::function<void(QWidget*)> then) {
    return [&seen, then](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        seen.mode = dialog->acceptMode();
        seen.fileMode = dialog->fileMode();
        seen.options = dialog->options();
        seen.defaultSuffix = dialog->defaultSuffix();
        seen.directory = dialog->directory().absolutePath();
        // Found by its object name inside Qt's own dialog. If it is not found, nameLength stays 0
        // and the length check fails.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) {
            seen.name = name->text();
            seen.nameLength = name->maxLength();
        }
        seen.modality = dialog->windowModality();
        seen.frame = dialog->frameGeometry();
        then(widget);
    };
}

TEST_F(PromptTest, SettingsAndPlacementOfBothPrompts) {
    const QString preset = In("in.bin");
    Touch(preset);
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        TOpenDialog open(&form);
        TSaveDialog saveDialog(&form);
        // The cast gives both branches the type TFileDialog, so prompt refers to the chosen dialog
        // itself and not to a copy.
        TFileDialog& prompt = save ? static_cast<TFileDialog&>(saveDialog) : open;
        prompt.FileName = Bytes(preset);
        SeenPrompt seen;
        ModalAnswer answer({Inspect(seen, [](QWidget* d) { CancelDialog(d); })});
        EXPECT_FALSE(prompt.Execute());
        // Fatal, since the checks below read values that only the callback fills in.
        ASSERT_EQ(answer.Answered(), 1);
        EXPECT_EQ(prompt.FileName, Bytes(preset));  // a cancelled prompt leaves it

        EXPECT_EQ(seen.mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        EXPECT_EQ(seen.fileMode, QFileDialog::AnyFile);
        EXPECT_TRUE(seen.options.testFlag(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(seen.options.testFlag(QFileDialog::DontConfirmOverwrite), save);
        EXPECT_EQ(seen.defaultSuffix, "");
        EXPECT_EQ(seen.directory, QDir(dir.path()).absolutePath());
        EXPECT_EQ(seen.name, "in.bin");
        EXPECT_EQ(seen.nameLength, 259);
        EXPECT_EQ(seen.modality, Qt::ApplicationModal);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(seen.frame.left(), (screen.width() - seen.frame.width()) / 2);
        // A third of the spare height goes above the prompt: on a screen 1080 high, a frame of 480
        // has its top at (1080 - 480) / 3 = 200, with 400 below it.
        EXPECT_EQ(seen.frame.top(), (screen.height() - seen.frame.height()) / 3);
    }
}

TEST_F(PromptTest, ReturnsTheChosenPathAsTypedWithoutExtensionOrQuestion) {
    struct Case {
        const char* name;
        bool save;
        QString chosen;
        bool existing;
    };
    const Case cases[] = {
        {"open, new name without extension", false, "out", false},
        {"save, new name without extension", true, "out", false},
        {"save over an existing file", true, "exists.C", true},
        {"save, Japanese name", true, "ファイル.C", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file must exist before the prompt opens, or there would be nothing to ask about
        // overwriting.
        if (c.existing)
            Touch(In(c.chosen));
        TOpenDialog open(&form);
        TSaveDialog saveDialog(&form);
        TFileDialog& prompt = c.save ? static_cast<TFileDialog&>(saveDialog) : open;
        // The preset differs from every chosen name, so the check of FileName fails if the prompt
        // leaves it alone.
        prompt.FileName = Bytes(In("in.bin"));
        const QString chosen = In(c.chosen);
        ModalAnswer answer({[&](QWidget* d) { AcceptFileDialog(d, chosen); }});
        EXPECT_TRUE(prompt.Execute());
        // "out" must come back as "out" in the test's folder, with nothing appended.
        EXPECT_EQ(prompt.FileName, Bytes(chosen));
        EXPECT_EQ(answer.Answered(), 1);
        EXPECT_EQ(answer.Unexpected(), 0);  // no overwrite question
    }
}

TEST_F(PromptTest, StartsEmptyWithoutAPreset) {
    TOpenDialog open(&form);
    SeenPrompt seen;
    ModalAnswer answer({Inspect(seen, [](QWidget* d) { CancelDialog(d); })});
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(seen.name, "");
    EXPECT_EQ(open.FileName, "");
}

TEST_F(PromptTest, ThePromptDoesNotClampTheFieldItTakesTheFocusFrom) {
    // The field gets the focus first, so that it is the prompt that takes it away.
    form.SpinEdit1->setFocus(Qt::TabFocusReason);
    form.SpinEdit1->SetText("7");
    TOpenDialog open(&form);
    ModalAnswer answer({[](QWidget* d) { CancelDialog(d); }});
    open.Execute();
    EXPECT_EQ(form.SpinEdit1->Text(), "7");
    // The window system may activate the form only after Execute has returned, so this is waited
    // for.
    EXPECT_EVENTUALLY_EQ(QApplication::activeWindow(), &form);
}

TEST_F(PromptTest, ABusyCursorIsSuspendedWhileAPromptIsUp) {
    BusyCursor busy;
    // Starts as true, so the test fails if the callback never runs.
    bool busyDuringPrompt = true;
    ModalAnswer answer({[&](QWidget* d) {
        busyDuringPrompt = QApplication::overrideCursor() != nullptr;
        CancelDialog(d);
    }});
    TSaveDialog prompt(&form);
    prompt.Execute();
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_FALSE(busyDuringPrompt);
    // Fatal, because the next line dereferences the cursor. busy is still in scope, so its cursor
    // must be back.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

// As LOAD runs them, the open prompt, the save prompt and the error box follow one another inside one
// handler; between two of them no window may be active yet. Each gives back what was active when it
// opened, so the chain ends where it began.
TEST_F(PromptTest, AChainOfPromptsAndABoxEndsWithTheWindowActiveAndItsFocusKept) {
    form.SpinEdit1->setFocus(Qt::TabFocusReason);
    QWidget* boxOwner = nullptr;
    // One callback per dialog, in the order they open: open prompt, save prompt, error box.
    ModalAnswer answer({
        [&](QWidget* d) { AcceptFileDialog(d, In("in.bin")); },
        [&](QWidget* d) { AcceptFileDialog(d, In("in.C")); },
        [&](QWidget* d) {
            boxOwner = d->parentWidget();
            ClickOk(d);
        },
    });
    TOpenDialog open(&form);
    TSaveDialog save(&form);
    EXPECT_TRUE(open.Execute());
    EXPECT_TRUE(save.Execute());
    ShowErrorBox("ﾌｧｲﾙが見つかりません");
    EXPECT_EQ(answer.Answered(), 3);
    EXPECT_EQ(answer.Unexpected(), 0);
    EXPECT_EQ(boxOwner, &form);
    EXPECT_EVENTUALLY_EQ(QApplication::activeWindow(), &form);
    // Read after the wait above, since Qt reports no focus widget while none of its windows is
    // active.
    EXPECT_EQ(QApplication::focusWidget(), form.SpinEdit1);
}

// Both boxes are dialogs of the program's window, with a title and a close button only, also when they
// open right after a prompt.
TEST_F(PromptTest, MessageBoxesAreDialogsOfTheWindow) {
    const std::pair<const char*, std::function<void()>> boxes[] = {
        {"message", [] { ShowMessage("TABULIX Version 0.90"); }},
        {"error", [] { ShowErrorBox("I/O ｴﾗｰ (5)"); }},
    };
    for (const auto& [name, show] : boxes) {
        SCOPED_TRACE(name);
        Qt::WindowFlags flags;
        QWindow* transientParent = nullptr;
        // The first callback dismisses the prompt, the second reads the box while it is still up
        // and has a window handle.
        ModalAnswer answer({[](QWidget* d) { CancelDialog(d); },
                            [&](QWidget* d) {
                                flags = d->windowFlags();
                                transientParent = d->windowHandle()->transientParent();
                                ClickOk(d);
                            }});
        TOpenDialog open(&form);
        open.Execute();
        show();
        ASSERT_EQ(answer.Answered(), 2);
        // The type is compared whole because type values share bits: Qt::Dialog is 0x3 and
        // Qt::Tool is 0xb, so testing for the Dialog bits alone would accept a tool window too.
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(transientParent, form.windowHandle());
    }
}

}  // namespace
}  // namespace tabulix::test
