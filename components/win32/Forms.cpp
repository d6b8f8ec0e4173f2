#include "components/Forms.h"

#include <shellapi.h>

#include <algorithm>

#include "components/Application.h"
#include "components/Guard.h"
#include "components/Label.h"
#include "components/Menus.h"
#include "components/Rules.h"
#include "components/win32/Window.h"

namespace tabulix {

namespace {

constexpr wchar_t kFormClass[] = L"TabulixForm";

void RegisterFormClass() {
    static const bool registered = [] {
        WNDCLASSEXW form{};
        form.cbSize = sizeof form;
        form.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            return ::DefWindowProcW(window, message, wParam, lParam);
        };
        form.hInstance = detail::Instance();
        form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // A form's ground is the colour of buttons, as the labels' is.
        form.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
        form.lpszClassName = kFormClass;
        return ::RegisterClassExW(&form) != 0;
    }();
    (void)registered;
}

}  // namespace

TForm::TForm() {
    RegisterFormClass();
    handle_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                detail::Instance(), nullptr);
    ::SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForm::WindowProc));
}

TForm::~TForm() {
    ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    // The controls' windows go with the form's; then the controls themselves.
    ::DestroyWindow(handle_);
    components_.clear();
    if (font_)
        ::DeleteObject(font_);
    if (bigIcon_)
        ::DestroyIcon(bigIcon_);
    if (smallIcon_)
        ::DestroyIcon(smallIcon_);
}

void TForm::Own(TComponent* component) {
    components_.emplace_back(component);
}

void TForm::SetCaption(const std::string& caption) {
    ::SetWindowTextW(handle_, detail::Wide(caption).c_str());
}

std::string TForm::Caption() const {
    return detail::Utf8(detail::WindowText(handle_));
}

void TForm::SetSize(int width, int height) {
    outerWidth_ = width;
    outerHeight_ = height;
    ::SetWindowPos(handle_, nullptr, 0, 0, scale_.Screen(width), scale_.Screen(height),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetFont(const TFont& font) {
    fontDescription_ = font;
    if (loaded_)
        ApplyScale(scale_.Dpi);
}

void TForm::SetIcon(const char* const* xpm) {
    HICON icon = detail::IconFromXpm(xpm);
    if (!icon)
        return;
    // One picture for the frame, the taskbar and Alt+Tab; the small icon is the same, scaled by Windows.
    if (bigIcon_)
        ::DestroyIcon(bigIcon_);
    if (smallIcon_)
        ::DestroyIcon(smallIcon_);
    bigIcon_ = icon;
    smallIcon_ = static_cast<HICON>(
        ::CopyImage(icon, IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    ::SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    ::SendMessageW(handle_, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(smallIcon_ ? smallIcon_ : bigIcon_));
}

void TForm::AcceptDroppedFiles(std::function<void(std::vector<std::string>)> handler) {
    dropHandler_ = std::move(handler);
    ::DragAcceptFiles(handle_, TRUE);
}

std::vector<TControl*> TForm::Controls() const {
    std::vector<TControl*> controls;
    for (const auto& component : components_)
        if (auto* control = dynamic_cast<TControl*>(component.get()))
            controls.push_back(control);
    return controls;
}

void TForm::Loaded() {
    if (loaded_)
        return;
    loaded_ = true;
    ApplyScale(detail::DpiOf(handle_));

    // Tab order: the numbered controls first, by number, then the rest as created. The dialog manager
    // goes through the windows in their Z order.
    const std::vector<TControl*> ordered = InTabOrder(Controls());
    // A label stands right before the control it labels.
    std::vector<TControl*> windows;
    auto labelOf = [](TControl* control) {
        auto* label = dynamic_cast<TLabel*>(control);
        return label ? label->FocusControl() : nullptr;
    };
    for (TControl* control : ordered) {
        if (labelOf(control))
            continue;
        for (TControl* other : ordered)
            if (labelOf(other) == control)
                windows.push_back(other);
        windows.push_back(control);
    }
    for (TControl* control : ordered)
        if (labelOf(control) && std::find(windows.begin(), windows.end(), control) == windows.end())
            windows.push_back(control);
    HWND after = HWND_TOP;
    for (TControl* control : windows) {
        LONG_PTR style = ::GetWindowLongPtrW(control->Handle(), GWL_STYLE);
        style = control->TabStop() ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP);
        ::SetWindowLongPtrW(control->Handle(), GWL_STYLE, style);
        ::SetWindowPos(control->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = control->Handle();
        ::ShowWindow(control->Handle(), SW_SHOWNA);
    }
    for (TControl* control : ordered)
        if (control->TabStop()) {
            focus_ = control->Handle();
            break;
        }
}

void TForm::ApplyScale(int dpi) {
    // The form font follows the screen's pixels per inch; everything else follows the character height.
    if (font_)
        ::DeleteObject(font_);
    // Windows leaves a per-monitor aware window unscaled: the rule is worked out at 96 pixels per inch (the
    // font's character height measured there) and mapped to the screen once, so that the window looks the
    // same on every screen, as the Qt one under its scaling.
    HFONT design = detail::MakeFont(fontDescription_, FontPixelHeight(fontDescription_, kDesignDpi));
    scale_ = ScaleForScreen(detail::CharHeight(design), dpi);
    ::DeleteObject(design);
    font_ = detail::MakeFont(fontDescription_, FontPixelHeight(fontDescription_, dpi));
    for (TControl* control : Controls())
        control->Loaded(scale_);
}

void TForm::PlaceOnFirstShow() {
    RECT frame{};
    ::GetWindowRect(handle_, &frame);
    const int width = outerWidth_ > 0 ? scale_.Screen(outerWidth_) : frame.right - frame.left;
    const int height = outerHeight_ > 0 ? scale_.Screen(outerHeight_) : frame.bottom - frame.top;
    // The primary screen's corner is (0, 0).
    const rules::ScreenPlace place = rules::PlaceOnScreen(
        ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), width, height, rules::kFormDivisor);
    ::SetWindowPos(handle_, nullptr, place.left, place.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show(int showCommand) {
    if (!shown_) {
        shown_ = true;
        Loaded();
        PlaceOnFirstShow();
    }
    ::ShowWindow(handle_, showCommand);
    ::UpdateWindow(handle_);
}

void TForm::Close() {
    ::SendMessageW(handle_, WM_CLOSE, 0, 0);
}

void TForm::MoveFocus(HWND to, bool selectAll) {
    if (!to)
        return;
    ::SetFocus(to);
    if (selectAll && (::SendMessageW(to, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
        ::SendMessageW(to, EM_SETSEL, 0, -1);
}

void TForm::Command(WPARAM wParam, LPARAM lParam) {
    const int code = HIWORD(wParam);
    if (lParam) {
        if (TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lParam)))
            control->Notified(code);
        return;
    }
    // From the menu (code 0) or an accelerator; IDOK and IDCANCEL, which the dialog manager sends for
    // Enter and Esc, press nothing: the form has neither default nor cancel button.
    if (code == 0)
        TMenuItem::Dispatch(LOWORD(wParam));
}

void TForm::DropFiles(HANDLE handle) {
    auto drop = static_cast<HDROP>(handle);
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Whole paths, however long: a path cut short would name another file.
        std::wstring path(static_cast<std::size_t>(::DragQueryFileW(drop, i, nullptr, 0)) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(detail::Utf8(path));
    }
    // The drop's data is released before the handler runs, which may convert a file with modal prompts.
    ::DragFinish(drop);
    if (dropHandler_ && !paths.empty())
        CallGuarded([&] { dropHandler_(std::move(paths)); });
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return ::DefWindowProcW(window, message, wParam, lParam);
    return form->Message(message, wParam, lParam);
}

LRESULT TForm::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            Command(wParam, lParam);
            return 0;
        case WM_NEXTDLGCTL:
            // The dialog manager's Tab and Shift+Tab (wParam: backwards), or a window given (lParam set).
            if (LOWORD(lParam))
                MoveFocus(reinterpret_cast<HWND>(wParam), true);
            else
                MoveFocus(::GetNextDlgTabItem(handle_, ::GetFocus(), wParam != 0), true);
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = ::GetFocus();
                if (focus && ::IsChild(handle_, focus))
                    focus_ = TControl::FromHandle(focus) ? focus : ::GetParent(focus);
            } else if (!HIWORD(wParam) && focus_) {
                // Back with the focus on the control that had it, after a box or another program.
                ::SetFocus(focus_);
            }
            return 0;
        case WM_SETFOCUS:
            if (focus_)
                ::SetFocus(focus_);
            return 0;
        case WM_CTLCOLORSTATIC: {
            // Labels on the form's ground, in the window-text colour.
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_DROPFILES:
            DropFiles(reinterpret_cast<HANDLE>(wParam));
            return 0;
        case WM_DPICHANGED: {
            // On a screen of other pixels per inch the description is mapped anew, and the window takes
            // the rectangle Windows suggests: its outer size scaled alike, so it keeps it in 96-dpi units.
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            ApplyScale(HIWORD(wParam));
            ::SetWindowPos(handle_, nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_CLOSE:
            ::ShowWindow(handle_, SW_HIDE);
            if (Application && Application->MainForm() == this)
                Application->Terminate();
            return 0;
        case WM_QUERYENDSESSION:
            // Log-off and shut-down: agreed at once; nothing is kept between runs.
            return TRUE;
        case WM_ENDSESSION:
            // The session ends: so does the program, a prompt then open with it.
            if (wParam)
                ::ExitProcess(0);
            return 0;
        default:
            return ::DefWindowProcW(handle_, message, wParam, lParam);
    }
}

}  // namespace tabulix
