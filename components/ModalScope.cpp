/*
 * Prepares the program for a modal dialog and restores it afterwards, and places windows by their
 * outer size. A ModalScope must live around the dialog's whole event loop, as its destructor gives
 * back the cursors and the active window.
 */
#include "components/ModalScope.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace tabulix::detail {

ModalScope::ModalScope() : previous_(QApplication::activeWindow()) {
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    CancelSpinRepeats();
    // A busy cursor belongs to the work, not to the prompt the work opens.
    while (const QCursor* cursor = QApplication::overrideCursor()) {
        // Copied before the restore, which removes the entry the pointer refers to.
        suspendedCursors_.push_back(*cursor);
        QApplication::restoreOverrideCursor();
    }
}

ModalScope::~ModalScope() {
    // Cursors taken off as C, B, A go back as A, B, C, so C is on top again.
    for (auto it = suspendedCursors_.rbegin(); it != suspendedCursors_.rend(); ++it)
        QApplication::setOverrideCursor(*it);
    // The QPointer is null if the window was deleted meanwhile.
    if (previous_ && previous_->isVisible())
        previous_->activateWindow();
}

void PlaceOnScreen(QWidget& window, int verticalDivisor) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    QMargins frame;
    if (window.windowHandle())
        frame = window.windowHandle()->frameMargins();
    const int width = window.width() + frame.left() + frame.right();
    const int height = window.height() + frame.top() + frame.bottom();
    // The lower bound of 0 keeps the top left corner of an oversized window on the screen.
    const int left = std::max(0, (area.width() - width) / 2);
    const int top = std::max(0, (area.height() - height) / verticalDivisor);
    window.move(area.x() + left, area.y() + top);
}

}  // namespace tabulix::detail
