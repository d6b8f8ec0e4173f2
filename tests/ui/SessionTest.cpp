// The program in a desktop session: it stores nothing and reads no stored state of Qt's file prompts, and
// Qt's own texts follow the user's locale while the window's texts stay as they are. Runs with HOME and
// XDG_CONFIG_HOME at empty folders of its own, once under LANG=C and once under LANG=ja_JP.UTF-8
// (TABULIX_TEST_LOCALE, applied by the test's main).

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <clocale>
#include <cstring>
#include <filesystem>

#include "convert/Version.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/MainWindowFixture.h"

namespace tabulix::test {
namespace {

namespace fs = std::filesystem;
using testing::AcceptAsShown;
using testing::AcceptFileDialog;
using testing::CancelDialog;
using testing::ClickOk;
using testing::DialogCaption;
using testing::MessageBoxText;
using testing::ModalAnswer;

using SessionTest = MainWindowTest;

fs::path FromEnvironment(const char* name) {
    return fs::path(qgetenv(name).toStdString());
}

// Every file and folder under root, as paths relative to it.
std::vector<std::string> Contents(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        found.push_back(fs::relative(entry.path(), root).string());
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(SessionTest, LoadAndBothPromptsLeaveNoFileAndReadNoStoredDialogState) {
    const fs::path home = FromEnvironment("HOME");
    const fs::path config = FromEnvironment("XDG_CONFIG_HOME");
    ASSERT_FALSE(home.empty());
    ASSERT_FALSE(config.empty());
    ASSERT_NE(home, config);
    // The state a file prompt of an earlier session would have left: its last folder, history and view
    // (Qt's own default view is the detailed one).
    TempDir dir, elsewhere;
    const std::string stored = "[FileDialog]\nhistory=file://" + elsewhere.Path().string() +
                               "\nlastVisited=file://" + elsewhere.Path().string() + "\nviewMode=List\n";
    WriteFile(config / "QtProject.conf", stored);
    WriteFile(dir / "in.bin", "abc");

    QFileDialog::ViewMode view = QFileDialog::List;
    QStringList history;
    ModalAnswer answer({
        [&](QWidget* open) {
            auto* files = qobject_cast<QFileDialog*>(open);
            ASSERT_NE(files, nullptr);
            view = files->viewMode();
            history = files->history();
            AcceptFileDialog(open, Q(dir / "in.bin"));
        },
        [&](QWidget* save) { AcceptAsShown(save); },
        [&](QWidget* open) { CancelDialog(open); },
    });
    form->LOAD1->Action()->trigger();
    form->LOAD1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 3);
    EXPECT_EQ(ReadFile(dir / "in.C"), "unsigned int\tin[]={\r\n0x00636261};\r\n");

    EXPECT_EQ(view, QFileDialog::Detail);
    EXPECT_FALSE(history.contains(Q(elsewhere.Path().string())));
    EXPECT_TRUE(Contents(home).empty()) << "written under HOME: " << ::testing::PrintToString(Contents(home));
    EXPECT_EQ(Contents(config), std::vector<std::string>{"QtProject.conf"});
    EXPECT_EQ(ReadFile(config / "QtProject.conf"), stored);
    // Where the prompts' settings went instead holds nothing after them either.
    const QString confined = QSettings(QSettings::UserScope, "QtProject").fileName();
    EXPECT_FALSE(QFile::exists(confined)) << confined.toStdString();
}

// Qt's texts in the locale's language; the window's own texts as they are in every locale.
TEST_F(SessionTest, QtTextsFollowTheLocaleAndTheWindowsTextsStay) {
    // The locale the test's main set (LANG itself is no guide: Qt replaces one it cannot use by C.UTF-8).
    const std::string locale = qgetenv("TABULIX_TEST_LOCALE").toStdString();
    ASSERT_TRUE(locale == "C" || locale == "ja_JP.UTF-8") << "TABULIX_TEST_LOCALE=" << locale;
    const bool japanese = locale != "C";
    if (japanese) {
        const char* current = std::setlocale(LC_MESSAGES, nullptr);  // as the application set it up
        if (!current || std::strncmp(current, "ja_JP", 5) != 0)
            GTEST_SKIP() << "the locale ja_JP.UTF-8 is not installed here (generate it as root: "
                         << "localedef -i ja_JP -f UTF-8 ja_JP.UTF-8)";
    }
    const QString cancel = japanese ? "キャンセル" : "Cancel";
    const QString saveTitle = japanese ? "名前を付けて保存" : "Save As";

    TempDir dir;
    WriteFile(dir / "in.bin", "a");
    QString openCancel, saveCancel, saveCaption, versionOk;
    std::string versionText, versionCaption;
    auto cancelText = [](QWidget* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* button = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
        return button ? button->text() : QString();
    };
    ModalAnswer answer({
        [&](QWidget* open) {
            openCancel = cancelText(open);
            AcceptFileDialog(open, Q(dir / "in.bin"));
        },
        [&](QWidget* save) {
            saveCancel = cancelText(save);
            saveCaption = save->windowTitle();
            CancelDialog(save);
        },
        [&](QWidget* box) {
            versionText = MessageBoxText(box);
            versionCaption = DialogCaption(box);
            if (auto* button = box->findChild<QPushButton*>())
                versionOk = button->text();
            ClickOk(box);
        },
    });
    form->LOAD1->Action()->trigger();
    form->Version1->Action()->trigger();
    EXPECT_EQ(answer.Answered(), 3);
    EXPECT_EQ(openCancel, cancel);
    EXPECT_EQ(saveCancel, cancel);
    EXPECT_EQ(saveCaption, saveTitle);
    EXPECT_EQ(versionText, "TABULIX Version " + std::string(VersionNumber));
    EXPECT_EQ(versionCaption, "TABULIX");
    EXPECT_EQ(versionOk, "OK");
    EXPECT_EQ(form->Caption(), "TABULIX");
    EXPECT_EQ(form->FILE1->Caption(), "FILE");
    EXPECT_EQ(form->BitBtn1->Caption(), "閉じる(&C)");
}

}  // namespace
}  // namespace tabulix::test
