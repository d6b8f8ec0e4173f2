/*
 * Ties each control object to a child window of its form and keeps its design bounds and font
 * until they can be scaled. The window's user data points back to the object, which is how the
 * form turns a WM_COMMAND into a call of Notified. Bounds and fonts reach the window only in
 * Loaded, which the form calls again after a change of scale.
 */
#include "components/Controls.h"

#include "components/Forms.h"
#include "components/win32/Window.h"

namespace tabulix {

namespace {
// Child windows' identifiers start above those the dialog manager sends of its own (IDOK, IDCANCEL, ...).
int nextControlId = 100;
}  // namespace

// The form's window must exist already, as it is the parent. The control starts hidden and without
// size; TForm::Loaded sizes and shows it.
TControl::TControl(TForm* owner, const wchar_t* windowClass, DWORD style, DWORD extendedStyle)
    : owner_(owner),
      handle_(::CreateWindowExW(
          extendedStyle, windowClass, L"", WS_CHILD | style, 0, 0, 0, 0, owner->Handle(),
          reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId++)), detail::Instance(), nullptr)) {
    ::SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    owner->Own(this);
}

TControl::~TControl() {
    // When the form is destroyed, its window has already taken this one with it.
    if (::IsWindow(handle_))
        ::DestroyWindow(handle_);
    if (ownHandle_)
        ::DeleteObject(ownHandle_);
}

TControl* TControl::FromHandle(HWND window) {
    if (!window)
        return nullptr;
    // Only the layer's controls carry this class's pointer: other windows' data are never read as one.
    wchar_t name[32] = {};
    ::GetClassNameW(window, name, 32);
    const std::wstring kind = name;
    if (kind != L"Static" && kind != L"Button" && kind != L"Edit")
        return nullptr;
    if (::GetParent(window) == nullptr)
        return nullptr;
    return reinterpret_cast<TControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    ownFont_ = true;
}

void TControl::SetTabOrder(int order) {
    tabOrder_ = order;
}

void TControl::Loaded(const TScale& scale) {
    ::SetWindowPos(handle_, nullptr, scale(left_), scale(top_), scale(width_), scale(height_),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    HFONT font = owner_->FontHandle();
    // The form's font is only borrowed; ownHandle_ is this control's to delete. The height's sign
    // is dropped, so -11 and 11 both become scale(11).
    if (ownFont_) {
        if (ownHandle_)
            ::DeleteObject(ownHandle_);
        ownHandle_ = detail::MakeFont(font_, scale(font_.Height < 0 ? -font_.Height : font_.Height));
        font = ownHandle_;
    }
    ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    loading_ = false;
}

void TControl::Notified(int) {}

}  // namespace tabulix
