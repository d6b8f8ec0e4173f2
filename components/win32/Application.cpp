/*
 * Runs the Win32 message loop and owns the forms. Adopt() takes in each new form and the first
 * becomes the main one; Run() shows that one, then hands messages to Dispatch() until terminated_
 * is set or WM_QUIT arrives. ProcessMessages() drains the queue through the same Dispatch(), so
 * keys behave alike in both loops.
 */
#include "components/Application.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <cassert>

#include "components/Beep.h"
#include "components/ErrorBox.h"
#include "components/win32/Window.h"

namespace tabulix {

TApplication* Application = nullptr;

TApplication::TApplication() {
    assert(Application == nullptr);
    Application = this;
}

TApplication::~TApplication() {
    // Newest first, while Application is still set, so a form's destructor can still reach it.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
        delete *it;
    forms_.clear();
    Application = nullptr;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
}

void TApplication::SetDesktopEntry(const std::string& id) {
    ::SetCurrentProcessExplicitAppUserModelID(detail::Wide(id).c_str());
}

void TApplication::Adopt(TForm* form) {
    forms_.push_back(form);
    form->Loaded();
    form->DoCreate();
    // Set after DoCreate(), so mainForm_ is still null while the first form's OnCreate runs.
    if (!mainForm_)
        mainForm_ = form;
}

int TApplication::FirstShowCommand(int requested) {
    // Maximized when asked; minimized when asked to start minimized without activation, the request of a
    // shortcut set to run minimized; normally for any other request.
    if (requested == SW_SHOWMAXIMIZED)
        return SW_SHOWMAXIMIZED;
    if (requested == SW_SHOWMINNOACTIVE)
        return SW_SHOWMINNOACTIVE;
    return SW_SHOWNORMAL;
}

bool TApplication::Dispatch(MSG& message) {
    if (message.message == WM_QUIT)
        return false;
    // The form's keys go through the dialog manager: Tab, Shift+Tab, arrows and mnemonics.
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    // A message posted to the thread has no window, so root is null and it skips the dialog
    // manager.
    for (TForm* form : forms_)
        if (root && form->Handle() == root && ::IsDialogMessageW(root, &message))
            return true;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    return true;
}

void TApplication::Run() {
    if (terminated_)
        return;
    if (mainForm_) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ::GetStartupInfoW(&startup);
        // wShowWindow holds a value only when the flag is set.
        const int requested = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
        mainForm_->Show(FirstShowCommand(requested));
    }
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 on failure; both end the loop.
    while (!terminated_ && ::GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
    terminated_ = true;
    for (TForm* form : forms_)
        ::ShowWindow(form->Handle(), SW_HIDE);
}

void TApplication::ProcessMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // WM_QUIT is already off the queue here, so the flag is what ends Run().
            terminated_ = true;
            return;
        }
        Dispatch(message);
    }
}

void TApplication::Terminate() {
    // The flag makes a later Run() return at once; the posted message wakes a loop blocked in
    // GetMessageW.
    terminated_ = true;
    ::PostQuitMessage(0);
}

void TApplication::HandleException(const std::exception& error) {
    ShowException(error.what());
}

void TApplication::ShowException(const std::string& message) {
    ShowErrorBox(message);
}

void detail::SystemBeep() {
    ::MessageBeep(MB_OK);
}

}  // namespace tabulix
