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

}  // namespace tabulix::detail
