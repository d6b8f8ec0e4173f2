#include "components/ErrorBox.h"

#include <QMessageBox>

#include "components/Application.h"
#include "components/ModalScope.h"

namespace tabulix {

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Any non-ASCII character ends in a byte of 0x80 or above in UTF-8, as its lead byte is in Shift-JIS,
    // so comparing the last byte decides the same as comparing the last character's code.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

void ShowErrorBox(const std::string& message) {
    detail::ModalScope scope;
    const QString title = Application ? QString::fromStdString(Application->Title()) : QString();
    detail::PlacedDialog<QMessageBox> box(2, QMessageBox::Critical, title,
                                          QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok,
                                          scope.Owner());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace tabulix
