/*
 * Shows a text in a modal box and returns once the box is closed; the scope around it sets grabs
 * and busy cursors aside for that time.
 */
#include "components/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include "components/Application.h"
#include "components/ModalScope.h"

namespace tabulix {

namespace {
class CentredBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // settles the box's size
        detail::PlaceOnScreen(*this, 2);
    }
};
}  // namespace

void ShowMessage(const std::string& text) {
    // Declared before the box so that it is destroyed after it: the earlier window is activated
    // once the box is gone.
    detail::ModalScope scope;
    const QString title = Application ? QString::fromStdString(Application->Title()) : QString();
    CentredBox box(QMessageBox::NoIcon, title, QString::fromStdString(text), QMessageBox::NoButton,
                   scope.Previous());
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // Keeps Qt from reading a text with tags in it as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace tabulix
