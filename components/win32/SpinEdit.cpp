#include "components/SpinEdit.h"

#include <commctrl.h>
#include <imm.h>
#include <uxtheme.h>
#include <vsstyle.h>

#include <algorithm>
#include <climits>

#include "components/Beep.h"
#include "components/Forms.h"
#include "components/Guard.h"
#include "components/win32/Window.h"

namespace tabulix {

namespace {
int repeatFirst = 400;
int repeatNext = 100;
constexpr UINT_PTR kRepeatTimer = 1;
constexpr wchar_t kButtonClass[] = L"TabulixSpinButton";

void RegisterButtonClass(WNDPROC procedure) {
    static const bool registered = [procedure] {
        WNDCLASSEXW button{};
        button.cbSize = sizeof button;
        button.lpfnWndProc = procedure;
        button.hInstance = detail::Instance();
        button.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        button.lpszClassName = kButtonClass;
        return ::RegisterClassExW(&button) != 0;
    }();
    (void)registered;
}

bool Held(int key) {
    return (::GetKeyState(key) & 0x8000) != 0;
}
}  // namespace

TSpinEdit::TSpinEdit(TForm* owner)
    : TControl(owner, L"Edit", ES_LEFT | ES_AUTOHSCROLL | WS_CLIPCHILDREN, WS_EX_CLIENTEDGE) {
    RegisterButtonClass(&TSpinEdit::ButtonProc);
    for (HWND* button : {&up_, &down_}) {
        *button = ::CreateWindowExW(0, kButtonClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Handle(), nullptr,
                                    detail::Instance(), nullptr);
        ::SetWindowLongPtrW(*button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ::SetWindowSubclass(Handle(), &TSpinEdit::FieldProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

TSpinEdit::~TSpinEdit() {
    ::RemoveWindowSubclass(Handle(), &TSpinEdit::FieldProc, 1);
    for (HWND button : {up_, down_})
        if (::IsWindow(button))
            ::SetWindowLongPtrW(button, GWLP_USERDATA, 0);
}

int TSpinEdit::Value() const {
    return ReadSpinValue(Text(), minValue_);
}

void TSpinEdit::SetValue(int value) {
    SetText(std::to_string(Clamp(value)));
}

std::string TSpinEdit::Text() const {
    return detail::Utf8(detail::WindowText(Handle()));
}

void TSpinEdit::SetText(const std::string& text) {
    const std::wstring newText = detail::Wide(text);
    const std::wstring oldText = detail::WindowText(Handle());
    if (newText == oldText)
        return;
    // A whole selection stays whole, so that after entering through a button a typed digit still
    // replaces the stepped value.
    DWORD start = 0, end = 0;
    ::SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const bool wholeSelected = !oldText.empty() && start == 0 && end == oldText.size();
    ::SetWindowTextW(Handle(), newText.c_str());
    if (wholeSelected)
        ::SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

void TSpinEdit::SetRepeatTiming(int first, int next) {
    repeatFirst = first;
    repeatNext = next;
}

int TSpinEdit::Clamp(int value) const {
    // Equal bounds mean no bounds.
    if (maxValue_ == minValue_)
        return value;
    return std::clamp(value, minValue_, maxValue_);
}

void TSpinEdit::Step(int delta) {
    const long long target = static_cast<long long>(Value()) + delta;
    SetValue(static_cast<int>(std::clamp<long long>(target, INT_MIN, INT_MAX)));
}

void TSpinEdit::EnterFromButton() {
    if (::GetFocus() == Handle())
        return;
    ::SetFocus(Handle());
    ::SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

void TSpinEdit::Notified(int code) {
    if (code == EN_CHANGE)
        TextChanged();
}

void TSpinEdit::TextChanged() {
    std::wstring text = detail::WindowText(Handle());
    if (text == lastText_)
        return;
    lastText_ = std::move(text);
    if (!Loading() && OnChange)
        CallGuarded(OnChange);
}

void TSpinEdit::ClampOnLeaving() {
    const int value = Value();
    if (Clamp(value) != value)
        SetValue(value);
}

void TSpinEdit::Loaded(const TScale& scale) {
    buttonWidth_ = scale(15);
    // The text set while the description was written is the field's first; it raises no change.
    lastText_ = detail::WindowText(Handle());
    TControl::Loaded(scale);
    PlaceButtons();
}

void TSpinEdit::PlaceButtons() {
    RECT client{};
    ::GetClientRect(Handle(), &client);
    const int width = std::min(buttonWidth_, static_cast<int>(client.right));
    const int upper = client.bottom / 2;
    ::SetWindowPos(up_, nullptr, client.right - width, 0, width, upper, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(down_, nullptr, client.right - width, upper, width, client.bottom - upper,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width));
}

LRESULT CALLBACK TSpinEdit::FieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR self) {
    auto* field = reinterpret_cast<TSpinEdit*>(self);
    switch (message) {
        case WM_GETDLGCODE: {
            // Enter comes to the field, which refuses it, rather than to the form as IDOK.
            LRESULT code = ::DefSubclassProc(window, message, wParam, lParam);
            const MSG* key = reinterpret_cast<const MSG*>(lParam);
            if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_RETURN)
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_KEYDOWN:
            if ((wParam == VK_UP || wParam == VK_DOWN) && !Held(VK_CONTROL) && !Held(VK_MENU)) {
                field->Step(wParam == VK_UP ? field->increment_ : -field->increment_);
                return 0;
            }
            break;
        case WM_CHAR: {
            // Typed characters (components/Rules.h). Control characters are the edit's commands (Backspace,
            // and Ctrl+A, C, V, X, Z), except Enter, which is refused. A character typed with Ctrl+Alt
            // (AltGr) is typed text like any other.
            const wchar_t c = static_cast<wchar_t>(wParam);
            if (c == L'\r' || c == L'\n') {
                Beep();
                return 0;
            }
            const bool control = c < 0x20 || c == 0x7f;
            if (!control && !rules::FieldAcceptsTypedCharacter(c)) {
                // The second half of a surrogate pair goes with the first, refused once.
                if (!(c >= 0xDC00 && c <= 0xDFFF))
                    Beep();
                return 0;
            }
            break;
        }
        case WM_IME_COMPOSITION:
            // An input method's commit is typed text, refused whole, with one beep, if any of its characters
            // is refused; otherwise its characters come as typed ones (WM_CHAR).
            if (lParam & GCS_RESULTSTR) {
                HIMC context = ::ImmGetContext(window);
                const LONG bytes = context ? ::ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0) : 0;
                std::wstring commit(bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(wchar_t) : 0, L'\0');
                if (!commit.empty())
                    ::ImmGetCompositionStringW(context, GCS_RESULTSTR, commit.data(), static_cast<DWORD>(bytes));
                if (context)
                    ::ImmReleaseContext(window, context);
                if (!std::all_of(commit.begin(), commit.end(),
                                 [](wchar_t c) { return rules::FieldAcceptsTypedCharacter(c); })) {
                    Beep();
                    return 0;
                }
            }
            break;
        case WM_KILLFOCUS: {
            // Only a move to another control of this window clamps; the menu takes no focus, and another
            // window or a box is not leaving the field.
            HWND next = reinterpret_cast<HWND>(wParam);
            HWND form = field->Owner()->Handle();
            const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
            if (next && next != window && ::IsChild(form, next) && ::GetParent(next) != window)
                field->ClampOnLeaving();
            return result;
        }
        case WM_SIZE: {
            const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
            field->PlaceButtons();
            return result;
        }
        case WM_ENABLE:
            ::EnableWindow(field->up_, static_cast<BOOL>(wParam));
            ::EnableWindow(field->down_, static_cast<BOOL>(wParam));
            break;
        default:
            break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK TSpinEdit::ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* field = reinterpret_cast<TSpinEdit*>(::GetWindowLongPtrW(button, GWLP_USERDATA));
    if (!field)
        return ::DefWindowProcW(button, message, wParam, lParam);
    return field->ButtonMessage(button, message, wParam, lParam);
}

// The buttons step as the field's rules say, not as the common up-down control does: no step on the
// press, one on a release over the button, and while held a step after 400 ms and then every 100 ms,
// each only while the pointer is over the button.
LRESULT TSpinEdit::ButtonMessage(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    const int direction = button == up_ ? +1 : -1;
    auto over = [button](LPARAM position) {
        RECT area{};
        ::GetClientRect(button, &area);
        const POINT at{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
        return ::PtInRect(&area, at) != FALSE;
    };
    switch (message) {
        case WM_LBUTTONDOWN:
            if (pressed_)
                return 0;
            pressed_ = button;
            over_ = true;
            ::SetCapture(button);
            ::SetTimer(button, kRepeatTimer, static_cast<UINT>(repeatFirst), nullptr);
            ::InvalidateRect(button, nullptr, FALSE);
            EnterFromButton();
            return 0;
        case WM_MOUSEMOVE:
            if (pressed_ == button && over(lParam) != over_) {
                over_ = !over_;
                ::InvalidateRect(button, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (pressed_ == button) {
                const bool release = over(lParam);
                ::ReleaseCapture();  // WM_CAPTURECHANGED ends the press
                if (release)
                    Step(direction * increment_);
            }
            return 0;
        case WM_TIMER:
            if (wParam == kRepeatTimer && pressed_ == button) {
                ::SetTimer(button, kRepeatTimer, static_cast<UINT>(repeatNext), nullptr);
                if (over_)
                    Step(direction * increment_);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Released, or taken away (a box opened, another window): the press ends either way.
            if (pressed_ == button) {
                ::KillTimer(button, kRepeatTimer);
                pressed_ = nullptr;
                over_ = false;
                ::InvalidateRect(button, nullptr, FALSE);
            }
            return 0;
        case WM_MOUSEACTIVATE:
            // A press activates the window but leaves the focus to the field's rule.
            return MA_ACTIVATE;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(button, &paint);
            RECT area{};
            ::GetClientRect(button, &area);
            const bool down = pressed_ == button && over_;
            const bool enabled = ::IsWindowEnabled(button) != FALSE;
            HTHEME theme = ::OpenThemeData(button, L"Spin");
            if (theme) {
                const int part = direction > 0 ? SPNP_UP : SPNP_DOWN;
                // The up and down parts number their states alike (normal 1, pressed 3, disabled 4).
                const int state = !enabled ? static_cast<int>(UPS_DISABLED)
                                  : down   ? static_cast<int>(UPS_PRESSED)
                                           : static_cast<int>(UPS_NORMAL);
                ::DrawThemeBackground(theme, dc, part, state, &area, nullptr);
                ::CloseThemeData(theme);
            } else {
                UINT state = direction > 0 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
                if (down)
                    state |= DFCS_PUSHED;
                if (!enabled)
                    state |= DFCS_INACTIVE;
                ::DrawFrameControl(dc, &area, DFC_SCROLL, state);
            }
            ::EndPaint(button, &paint);
            return 0;
        }
        default:
            return ::DefWindowProcW(button, message, wParam, lParam);
    }
}

}  // namespace tabulix
