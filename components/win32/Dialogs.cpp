// The modal scope of every prompt and box, and the two boxes: the message box and the error box.

#include <algorithm>

#include "components/Application.h"
#include "components/ErrorBox.h"
#include "components/MessageBox.h"
#include "components/Rules.h"
#include "components/win32/ModalScope.h"
#include "components/win32/Window.h"

namespace tabulix {

namespace detail {

namespace {
ModalScope* innermost = nullptr;

BOOL CALLBACK DisableOthers(HWND window, LPARAM scope) {
    auto* self = reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(scope);
    if (window != self->first && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
        ::EnableWindow(window, FALSE);
        self->second->push_back(window);
    }
    return TRUE;
}
}  // namespace

ModalScope::ModalScope(int verticalDivisor, bool placeOnActivation)
    : divisor_(verticalDivisor), placed_(!placeOnActivation), outer_(innermost) {
    ::ReleaseCapture();
    owner_ = ::GetActiveWindow();
    if (!owner_ && Application && Application->MainForm() &&
        ::IsWindowVisible(Application->MainForm()->Handle()))
        owner_ = Application->MainForm()->Handle();
    // The box disables its owner itself and activates it again when it closes; the others are ours.
    std::pair<HWND, std::vector<HWND>*> scope{owner_, &disabled_};
    ::EnumThreadWindows(::GetCurrentThreadId(), &DisableOthers, reinterpret_cast<LPARAM>(&scope));
    innermost = this;
    hook_ = ::SetWindowsHookExW(WH_CBT, &ModalScope::Placing, nullptr, ::GetCurrentThreadId());
}

ModalScope::~ModalScope() {
    if (hook_)
        ::UnhookWindowsHookEx(hook_);
    innermost = outer_;
    for (HWND window : disabled_)
        if (::IsWindow(window))
            ::EnableWindow(window, TRUE);
    if (owner_ && ::IsWindow(owner_) && ::IsWindowVisible(owner_))
        ::SetActiveWindow(owner_);
}

ModalScope* ModalScope::Innermost() {
    return innermost;
}

void ModalScope::Place(HWND window) {
    placed_ = true;
    RECT outer{};
    ::GetWindowRect(window, &outer);
    const rules::ScreenPlace place =
        rules::PlaceOnScreen(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                             outer.right - outer.left, outer.bottom - outer.top, divisor_);
    ::SetWindowPos(window, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK ModalScope::Placing(int code, WPARAM wParam, LPARAM lParam) {
    ModalScope* scope = innermost;
    if (code == HCBT_ACTIVATE && scope && !scope->placed_) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // The box is activated once it has its size: placed then, by its outer rectangle.
        if (window != scope->owner_ && !::GetParent(window))
            scope->Place(window);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace detail

namespace {
std::wstring Title() {
    return Application ? detail::Wide(Application->Title()) : std::wstring();
}
}  // namespace

void ShowMessage(const std::string& text) {
    detail::ModalScope scope(rules::kBoxDivisor);
    // One OK button, which Enter and Esc both press; no icon; the system's message font.
    ::MessageBoxW(scope.Owner(), detail::Wide(text).c_str(), Title().c_str(), MB_OK);
}

void ShowErrorBox(const std::string& message) {
    detail::ModalScope scope(rules::kBoxDivisor);
    ::MessageBoxW(scope.Owner(), detail::Wide(ErrorBoxText(message)).c_str(), Title().c_str(),
                  MB_OK | MB_ICONSTOP);
}

}  // namespace tabulix
