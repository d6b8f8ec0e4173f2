#include "components/qt/FocusCues.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tabulix::detail {

namespace {
// Qt's styles draw a focus mark only in a window marked as having had a focus change by keys; each window
// is so marked as it is shown.
class FocusCues : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget->isWindow())
                widget->setAttribute(Qt::WA_KeyboardFocusChange);
        }
        return false;
    }
};
}  // namespace

void ShowFocusCuesFromTheStart(QApplication& application) {
    application.installEventFilter(new FocusCues(&application));
}

}  // namespace tabulix::detail
