#pragma once
// Internal: where a top-level window of the layer goes as it is first shown, by its outer size (the rule
// itself, and the divisors for forms, boxes and prompts, are in components/Rules.h).

#include <QSize>
#include <QWidget>
#include <utility>

namespace tabulix::detail {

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
