#include "components/qt/ModalScope.h"

#include <QApplication>
#include <QWindow>

#include "components/Application.h"
#include "components/Forms.h"
#include "components/Menus.h"
#include "components/SpinEdit.h"
#include "components/qt/InputFocus.h"

namespace tabulix::detail {

namespace {

// The window the last scope handed the activation back to, until the window system has made it active.
QPointer<QWidget>& PendingActivation() {
    static QPointer<QWidget> window;
    return window;
}

void AwaitActivation(QWidget* window) {
    static QMetaObject::Connection landed;
    QObject::disconnect(landed);
    PendingActivation() = window;
    landed = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, window, [window](QWindow* focus) {
        if (focus && focus == window->windowHandle()) {
            PendingActivation() = nullptr;
            QObject::disconnect(landed);
        }
    });
}

QWidget* WindowToReturnTo() {
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    if (QWidget* pending = PendingActivation(); pending && pending->isVisible())
        return pending;
    return nullptr;
}

}  // namespace

ModalScope::ModalScope()
    : previous_(WindowToReturnTo()),
      focus_(previous_ ? FocusOutsideTheMenu(previous_->focusWidget()) : nullptr) {
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    CancelSpinRepeats();
    // A busy cursor belongs to the work, not to the prompt the work opens.
    while (const QCursor* cursor = QApplication::overrideCursor()) {
        suspendedCursors_.push_back(*cursor);
        QApplication::restoreOverrideCursor();
    }
}

ModalScope::~ModalScope() {
    for (auto it = suspendedCursors_.rbegin(); it != suspendedCursors_.rend(); ++it)
        QApplication::setOverrideCursor(*it);
    if (previous_ && previous_->isVisible()) {
        // A menu bar that opened the scope by keys keeps the window's focus, and would get it back with
        // the window while no longer taking keys: the control gets it instead, as the window activates.
        if (focus_ && focus_->window() == previous_ && focus_->isVisible())
            focus_->setFocus(Qt::ActiveWindowFocusReason);
        AwaitActivation(previous_);
        previous_->activateWindow();
        GiveInputFocus(*previous_);
    }
}

QWidget* ModalScope::Owner() const {
    if (previous_)
        return previous_;
    TForm* main = Application ? Application->MainForm() : nullptr;
    return main && main->isVisible() ? main : nullptr;
}

}  // namespace tabulix::detail
