#include "components/SpinEdit.h"

#include <commctrl.h>
#include <imm.h>
#include <uxtheme.h>
#include <vsstyle.h>

#include <algorithm>

#include "components/Beep.h"
#include "components/Forms.h"
#include "components/Guard.h"
#include "components/win32/Window.h"

namespace tabulix {

namespace {
int repeatFirst = 400;
int repeatNext = 100;
// The edit's own timer (selection scrolling) answers to any id; the repeat's never reaches it.
constexpr UINT_PTR kRepeatTimer = 0x5350;

bool Held(int key) {
    return (::GetKeyState(key) & 0x8000) != 0;
}
}  // namespace

// The buttons are drawn parts of the field's frame, not windows of their own: the client area ends where
// they begin. The edit paints its frame (its themed border) through a window DC, which clips no child
// windows, over the whole of its window rectangle, so buttons kept as child windows were painted over
// whenever the frame changed with the focus; drawn after the frame, they are part of every frame paint.
TSpinEdit::TSpinEdit(TForm* owner) : TControl(owner, L"Edit", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE) {
    ::SetWindowSubclass(Handle(), &TSpinEdit::FieldProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

TSpinEdit::~TSpinEdit() {
    ::RemoveWindowSubclass(Handle(), &TSpinEdit::FieldProc, 1);
}

int TSpinEdit::Value() const {
    return value_.Read(Text());
}

void TSpinEdit::SetValue(int value) {
    SetText(std::to_string(value_.Clamp(value)));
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

void TSpinEdit::Step(int delta) {
    SetValue(value_.Step(Value(), delta));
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
    if (value_.Clamp(value) != value)
        SetValue(value);
}

void TSpinEdit::Loaded(const TScale& scale) {
    buttonWidth_ = scale(15);
    // The text set while the description was written is the field's first; it raises no change.
    lastText_ = detail::WindowText(Handle());
    TControl::Loaded(scale);
    // The client area leaves the buttons their strip anew (WM_NCCALCSIZE), whether or not the size changed.
    ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT TSpinEdit::ButtonArea(int direction) const {
    RECT window{}, client{};
    ::GetWindowRect(Handle(), &window);
    ::GetClientRect(Handle(), &client);
    ::MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    ::OffsetRect(&client, -window.left, -window.top);
    RECT area{client.right, client.top, client.right + stripWidth_, client.bottom};
    const int middle = client.top + (client.bottom - client.top) / 2;
    if (direction > 0)
        area.bottom = middle;
    else
        area.top = middle;
    return area;
}

int TSpinEdit::ButtonAt(POINT screen) const {
    RECT window{};
    ::GetWindowRect(Handle(), &window);
    const POINT at{screen.x - window.left, screen.y - window.top};
    for (const int direction : {+1, -1}) {
        const RECT area = ButtonArea(direction);
        if (::PtInRect(&area, at))
            return direction;
    }
    return 0;
}

void TSpinEdit::PaintButtons() {
    HDC dc = ::GetWindowDC(Handle());
    const bool enabled = ::IsWindowEnabled(Handle()) != FALSE;
    // Opened for no window: a theme opened for the field would become the edit's own (GetWindowTheme).
    HTHEME theme = ::OpenThemeData(nullptr, L"Spin");
    for (const int direction : {+1, -1}) {
        RECT area = ButtonArea(direction);
        const bool down = pressed_ == direction && over_;
        if (theme) {
            const int part = direction > 0 ? SPNP_UP : SPNP_DOWN;
            // The up and down parts number their states alike (normal 1, pressed 3, disabled 4).
            const int state = !enabled ? static_cast<int>(UPS_DISABLED)
                              : down   ? static_cast<int>(UPS_PRESSED)
                                       : static_cast<int>(UPS_NORMAL);
            ::DrawThemeBackground(theme, dc, part, state, &area, nullptr);
        } else {
            UINT state = direction > 0 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
            if (down)
                state |= DFCS_PUSHED;
            if (!enabled)
                state |= DFCS_INACTIVE;
            ::DrawFrameControl(dc, &area, DFC_SCROLL, state);
        }
    }
    if (theme)
        ::CloseThemeData(theme);
    ::ReleaseDC(Handle(), dc);
}

LRESULT CALLBACK TSpinEdit::FieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR self) {
    auto* field = reinterpret_cast<TSpinEdit*>(self);
    LRESULT handled = 0;
    if (field->ButtonMessage(message, wParam, lParam, handled))
        return handled;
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
                field->Step(wParam == VK_UP ? field->value_.increment : -field->value_.increment);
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
                const LONG bytes =
                    context ? ::ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0) : 0;
                std::wstring commit(bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(wchar_t) : 0, L'\0');
                if (!commit.empty())
                    ::ImmGetCompositionStringW(context, GCS_RESULTSTR, commit.data(),
                                               static_cast<DWORD>(bytes));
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
            if (next && next != window && ::IsChild(form, next))
                field->ClampOnLeaving();
            return result;
        }
        default:
            break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

// The buttons step as the field's rules say, not as the common up-down control does: no step on the
// press, one on a release over the button, and while held a step after 400 ms and then every 100 ms,
// each only while the pointer is over the button. They lie outside the client area: the press comes as
// a click on the frame, the rest to the field as the window that holds the mouse.
bool TSpinEdit::ButtonMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const POINT screen{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    auto overPressed = [this, lParam] {
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ClientToScreen(Handle(), &at);
        return ButtonAt(at) == pressed_;
    };
    switch (message) {
        case WM_NCCALCSIZE: {
            // The client area (the text) ends where the buttons begin.
            result = ::DefSubclassProc(Handle(), message, wParam, lParam);
            RECT* client = reinterpret_cast<RECT*>(lParam);  // NCCALCSIZE_PARAMS begins with it too
            stripWidth_ =
                std::min(buttonWidth_, static_cast<int>(std::max(0L, client->right - client->left)));
            client->right -= stripWidth_;
            return true;
        }
        case WM_NCPAINT:
        case WM_ENABLE:
            // The edit's frame first (its border fills the whole window rectangle), the buttons on it.
            result = ::DefSubclassProc(Handle(), message, wParam, lParam);
            PaintButtons();
            return true;
        case WM_NCHITTEST:
            if (!ButtonAt(screen))
                return false;
            // A part of the frame that sizes nothing: the arrow pointer, and a click that is the field's.
            result = HTBORDER;
            return true;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK: {
            const int direction = wParam == HTBORDER ? ButtonAt(screen) : 0;
            if (!direction)
                return false;
            result = 0;
            if (pressed_)
                return true;
            pressed_ = direction;
            over_ = true;
            ::SetCapture(Handle());
            ::SetTimer(Handle(), kRepeatTimer, static_cast<UINT>(repeatFirst), nullptr);
            PaintButtons();
            EnterFromButton();
            return true;
        }
        case WM_MOUSEMOVE:
            if (!pressed_)
                return false;
            if (overPressed() != over_) {
                over_ = !over_;
                PaintButtons();
            }
            result = 0;
            return true;
        case WM_LBUTTONUP:
            if (!pressed_)
                return false;
            {
                const int direction = pressed_;
                const bool release = overPressed();
                ::ReleaseCapture();  // WM_CAPTURECHANGED ends the press
                if (release)
                    Step(direction * value_.increment);
            }
            result = 0;
            return true;
        case WM_TIMER:
            if (wParam != kRepeatTimer)
                return false;
            if (pressed_) {
                ::SetTimer(Handle(), kRepeatTimer, static_cast<UINT>(repeatNext), nullptr);
                if (over_)
                    Step(pressed_ * value_.increment);
            }
            result = 0;
            return true;
        case WM_CAPTURECHANGED:
            // Released, or taken away (a box opened, another window): the press ends either way.
            if (pressed_) {
                ::KillTimer(Handle(), kRepeatTimer);
                pressed_ = 0;
                over_ = false;
                PaintButtons();
            }
            return false;
        default:
            return false;
    }
}

}  // namespace tabulix
