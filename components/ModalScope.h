#pragma once
// Internal: what every modal prompt and box of the layer does around its own event loop.

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

namespace tabulix::detail {

class ModalScope {
  public:
    // Ends any mouse grab and stops held spin buttons: the release would go to the dialog.
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

    // The window that was active when the scope began, activated again when it ends with the focus on
    // the control that had it before the menu was entered, however the scope was opened; may be null. Between
    // two prompts in a row no window may be active yet, as activation is asynchronous under X: then it is
    // the window the scope before handed the activation back to.
    QWidget* Previous() const { return previous_; }
    // The window a box opened in the scope belongs to: Previous(), else the main form.
    QWidget* Owner() const;

  private:
    QPointer<QWidget> previous_;
    QPointer<QWidget> focus_;  // the control in previous_ that gets the focus back
    std::vector<QCursor> suspendedCursors_;
};

// Stops every spin button held down (defined with the spin field).
void CancelSpinRepeats();

// The control that holds the focus for the user: focus itself, unless it is a menu bar that has the
// keyboard; then the control that had the focus before the bar took it, or null (defined with the menu).
QWidget* FocusOutsideTheMenu(QWidget* focus);

// Sizes and places a top-level widget that is about to be mapped (call it from its showEvent), by its
// outer size, frame included where the window system tells the frame in advance: the outer size is
// `outer` when given (the widget's own size shrinks by the frame), else the widget's size plus the frame.
// Centred horizontally on the primary screen, its top at 1/verticalDivisor of the free height, never
// above or left of the screen's corner. Without a frame the widget's own size is the outer size.
// A dialog placed this way must be marked Qt::WA_Moved before it is shown (PlacedDialog does), so that
// Qt's centring over the parent does not move it before its native window exists: that would make its
// position count the frame.
void PlaceOnScreen(QWidget& window, int verticalDivisor, QSize outer = QSize());

// A dialog of the layer that places itself with PlaceOnScreen when it is shown.
template <class Dialog>
class PlacedDialog : public Dialog {
  public:
    template <class... Args>
    explicit PlacedDialog(int verticalDivisor, Args&&... args)
        : Dialog(std::forward<Args>(args)...), verticalDivisor_(verticalDivisor) {
        this->setAttribute(Qt::WA_Moved);
    }

  protected:
    void showEvent(QShowEvent* event) override {
        Dialog::showEvent(event);  // settles the dialog's size
        PlaceOnScreen(*this, verticalDivisor_);
    }

  private:
    int verticalDivisor_;
};

}  // namespace tabulix::detail
