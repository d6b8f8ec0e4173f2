/*
 * Shows a text in an application-modal box with a single OK button and returns once the box is
 * closed.
 */
#include "components/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include "components/Application.h"
#include "components/Rules.h"
#include "components/qt/ModalScope.h"
#include "components/qt/Placement.h"

namespace tabulix {

void ShowMessage(const std::string& text) {
    // Declared before the box, so it is destroyed after it: activation and focus go back only once
    // the box has gone.
    detail::ModalScope scope;
    const QString title = Application ? QString::fromStdString(Application->Title()) : QString();
    detail::PlacedDialog<QMessageBox> box(rules::kBoxDivisor, QMessageBox::NoIcon, title,
                                          QString::fromStdString(text), QMessageBox::NoButton, scope.Owner());
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace tabulix
