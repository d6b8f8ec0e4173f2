/*
 * A text control on the form's client area, taking and returning its caption as UTF-8.
 */
#include "components/Label.h"

#include "components/Forms.h"

namespace tabulix {

TLabel::TLabel(TForm* owner) : QLabel(owner->ClientArea()), TControl(owner, *this) {
    // Otherwise a caption that looks like HTML would be rendered as rich text.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
}

void TLabel::SetFocusControl(QWidget* control) {
    setBuddy(control);
}

std::string TLabel::Caption() const {
    return text().toStdString();
}

}  // namespace tabulix
