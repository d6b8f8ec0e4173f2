#include "components/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QTranslator>
#include <cassert>

#include "components/Beep.h"
#include "components/ErrorBox.h"
#include "components/Forms.h"
#include "components/qt/Accessibility.h"
#include "components/qt/FocusCues.h"
#include "components/qt/QtMessages.h"

namespace tabulix {

TApplication* Application = nullptr;

namespace {

// The last-resort net: whatever still throws inside event delivery is caught here and shown once control
// is back in the event loop; a dialog opened inside notify() would run a loop inside Qt's dispatch.
class GuardedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            Queue(error.what());
        } catch (...) {
            Queue(kUnknownError);
        }
        return false;
    }

  private:
    void Queue(std::string message) noexcept {
        try {
            QMetaObject::invokeMethod(
                this,
                [message = std::move(message)] {
                    if (Application)
                        Application->ShowException(message);
                },
                Qt::QueuedConnection);
        } catch (...) {
            // Not even the message could be kept.
        }
    }
};

// Qt reads its own options (-style, -platform, ...) from argv; the program reads no command line, so
// Qt sees only a program name. argc and argv must outlive the QApplication.
int qtArgc = 1;
char qtProgramName[] = "tabulix";
char qtPlatformOption[] = "-platform";
char qtXFirst[] = "xcb;wayland";
char* qtArgv[] = {qtProgramName, nullptr, nullptr, nullptr};

// On Wayland the compositor places every window and decides which is active, so the window's placement
// rules cannot hold there. Where an X server is offered as well (XWayland, as the common Wayland
// sessions do), the program runs on it, and on Wayland only if that fails. A platform the user names
// (QT_QPA_PLATFORM) is kept.
void ChoosePlatform() {
    if (qtArgc == 1 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qtArgv[qtArgc++] = qtPlatformOption;
        qtArgv[qtArgc++] = qtXFirst;
    }
}

}  // namespace

TApplication::TApplication() {
    assert(Application == nullptr);
    ChoosePlatform();
    // The program's menu bars are always its own (TMainMenu). Said once here, Qt does not ask the session
    // bus for a global menu each time a bar is made, which cost about a millisecond before the window shows.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    detail::DropRuntimeFolderWarnings();  // Qt tells them as the application object is made
    qt_ = std::make_unique<GuardedApplication>(qtArgc, qtArgv);
    // Only closing the main form or Terminate() ends the program, not the last box that closes.
    qt_->setQuitOnLastWindowClosed(false);
    detail::ShowFocusCuesFromTheStart(*qt_);
    detail::InstallAccessibility();
    // Qt's own texts (the prompts' buttons and labels, the boxes' buttons) in the user's language; the
    // program's own captions and messages are not translated texts and stay as they are.
    auto* translator = new QTranslator(qt_.get());
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    Application = this;
}

TApplication::~TApplication() {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        delete *it;
    forms_.clear();
    Application = nullptr;
    qt_.reset();
}

void TApplication::SetTitle(const std::string& title) {
    // Not Qt's display name: the window system would append it to every other window's caption.
    title_ = title;
}

void TApplication::SetDesktopEntry(const std::string& id) {
    QGuiApplication::setDesktopFileName(QString::fromStdString(id));
}

void TApplication::Adopt(TForm* form) {
    forms_.push_back(form);
    form->Loaded();
    form->DoCreate();
    if (!mainForm_) {
        mainForm_ = form;
        // The main form's icon is the program's: its prompts and boxes show it too.
        QApplication::setWindowIcon(form->windowIcon());
    }
}

void TApplication::Run() {
    if (terminated_)
        return;
    if (mainForm_)
        mainForm_->show();
    qt_->exec();
    terminated_ = true;
    for (TForm* form : forms_)
        form->hide();
}

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::HandleException(const std::exception& error) {
    ShowException(error.what());
}

void TApplication::ShowException(const std::string& message) {
    ShowErrorBox(message);
}

void detail::SystemBeep() {
    QApplication::beep();
}

}  // namespace tabulix
