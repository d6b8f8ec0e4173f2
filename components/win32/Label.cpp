/*
 * A static text control whose caption lives in the window's text alone, converted on each read and
 * write.
 */
#include "components/Label.h"

#include "components/win32/Window.h"

namespace tabulix {

TLabel::TLabel(TForm* owner) : TControl(owner, L"Static", SS_LEFT) {}

void TLabel::SetCaption(const std::string& caption) {
    ::SetWindowTextW(Handle(), detail::Wide(caption).c_str());
}

std::string TLabel::Caption() const {
    return detail::Utf8(detail::WindowText(Handle()));
}

}  // namespace tabulix
