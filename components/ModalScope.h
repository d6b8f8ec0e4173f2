#pragma once
// Internal: what every modal prompt and box of the layer does around its own event loop.

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace tabulix::detail {

class ModalScope {
  public:
    // Ends any mouse grab and stops held spin buttons: the release would go to the dialog.
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

    // The window active before, as parent for the dialog; may be null.
    QWidget* Previous() const { return previous_; }

  private:
    QPointer<QWidget> previous_;
    std::vector<QCursor> suspendedCursors_;
};

// Stops every spin button held down (defined with the spin field).
void CancelSpinRepeats();

// Moves a top-level widget about to be shown: centred horizontally on the primary screen, its top at
// 1/verticalDivisor of the free height, never above or left of the screen's corner. Frame included where
// known.
void PlaceOnScreen(QWidget& window, int verticalDivisor);

}  // namespace tabulix::detail
