/*
 * Shows an error message in a modal box and returns once it is closed.
 */
#include "components/ErrorBox.h"

#include <QMessageBox>

#include "components/Application.h"
#include "components/Rules.h"
#include "components/qt/ModalScope.h"
#include "components/qt/Placement.h"

namespace tabulix {

void ShowErrorBox(const std::string& message) {
    // Made before the box, so it outlives it.
    detail::ModalScope scope;
    const QString title = Application ? QString::fromStdString(Application->Title()) : QString();
    detail::PlacedDialog<QMessageBox> box(rules::kBoxDivisor, QMessageBox::Critical, title,
                                          QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok,
                                          scope.Owner());
    // Left to itself, Qt guesses the format: a message with "<b>" in it could lose its tags.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace tabulix
