/*
 * Gives a form a push button that acts on Enter, moves the focus with the arrow keys and, when of
 * the Close kind, carries a drawn picture and closes its form. A click comes in by two ways that
 * meet in Click: the form hands the window's own notification to Notified, while KeyProc, the
 * subclass procedure set by the constructor, takes Enter directly. The picture is drawn in Loaded,
 * since its size depends on the form's scale, and the button keeps it until it is replaced or the
 * button goes.
 */
#include "components/BitBtn.h"

#include <commctrl.h>

#include "components/Forms.h"
#include "components/Guard.h"
#include "components/win32/Window.h"

namespace tabulix {

namespace {

constexpr int kGlyphSize = 16;
constexpr COLORREF kGround = RGB(255, 0, 255);  // no colour of the picture: the transparent part

// The close picture, as the Qt back end draws it: a door standing open in its frame, with an arrow
// leaving through it; drawn on 16 design pixels and scaled.
HICON ClosePicture(int size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    // A negative height makes the rows run from the top down. At 32 bits a pixel the rows have no
    // padding, so the loop at the end can treat the bits as size * size consecutive DWORDs.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP colour = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previous = ::SelectObject(dc, colour);
    // Design units to device pixels, rounded to the nearest: with size 24, at(5) is 7.5 + 0.5, so
    // 8.
    auto at = [size](double v) { return static_cast<int>(v * size / 16.0 + 0.5); };

    HBRUSH ground = ::CreateSolidBrush(kGround);
    RECT all{0, 0, size, size};
    ::FillRect(dc, &all, ground);
    ::DeleteObject(ground);
    // Frame.
    HPEN framePen = ::CreatePen(PS_SOLID, 1, RGB(64, 64, 64));
    HBRUSH frameBrush = ::CreateSolidBrush(RGB(40, 40, 40));
    ::SelectObject(dc, framePen);
    ::SelectObject(dc, frameBrush);
    ::Rectangle(dc, at(5), at(1), at(14), at(15));
    // Open door, swung towards the viewer.
    HPEN doorPen = ::CreatePen(PS_SOLID, 1, RGB(120, 80, 20));
    HBRUSH doorBrush = ::CreateSolidBrush(RGB(200, 150, 60));
    ::SelectObject(dc, doorPen);
    ::SelectObject(dc, doorBrush);
    const POINT door[] = {{at(5), at(1)}, {at(9.5), at(3)}, {at(9.5), at(15.5)}, {at(5), at(14.5)}};
    ::Polygon(dc, door, 4);
    // Arrow out to the left.
    HPEN arrowPen = ::CreatePen(PS_SOLID, at(1.6) > 0 ? at(1.6) : 1, RGB(0, 128, 0));
    ::SelectObject(dc, arrowPen);
    ::MoveToEx(dc, at(1), at(8), nullptr);
    ::LineTo(dc, at(5), at(8));
    ::MoveToEx(dc, at(1), at(8), nullptr);
    ::LineTo(dc, at(3), at(6));
    ::MoveToEx(dc, at(1), at(8), nullptr);
    ::LineTo(dc, at(3), at(10));
    ::SelectObject(dc, previous);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(framePen), static_cast<HGDIOBJ>(frameBrush),
                           static_cast<HGDIOBJ>(doorPen), static_cast<HGDIOBJ>(doorBrush),
                           static_cast<HGDIOBJ>(arrowPen)})
        ::DeleteObject(object);
    ::DeleteDC(dc);

    // Opaque where drawn, transparent on the ground.
    auto* pixels = static_cast<DWORD*>(bits);
    // A COLORREF has red in its lowest byte, a pixel of the bitmap has blue there, so the ground
    // colour is put together anew in the pixels' order.
    const DWORD groundBits = (GetRValue(kGround) << 16) | (GetGValue(kGround) << 8) | GetBValue(kGround);
    // GDI drawing does not supply a usable alpha: the top byte is masked out of the comparison,
    // then set to 255 for what was drawn.
    for (int i = 0; i < size * size; ++i)
        pixels[i] = (pixels[i] & 0x00FFFFFF) == groundBits ? 0 : pixels[i] | 0xFF000000;
    HICON picture = detail::IconFromPixels(pixels, size, size);
    ::DeleteObject(colour);
    return picture;
}

}  // namespace

TBitBtn::TBitBtn(TForm* owner, TBitBtnKind kind) : TControl(owner, L"Button", BS_PUSHBUTTON), kind_(kind) {
    ::SetWindowSubclass(Handle(), &TBitBtn::KeyProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

// A subclass is identified by its procedure and id together, so both must be the ones the
// constructor gave.
TBitBtn::~TBitBtn() {
    ::RemoveWindowSubclass(Handle(), &TBitBtn::KeyProc, 1);
    if (picture_)
        ::DestroyIcon(picture_);
}

void TBitBtn::SetCaption(const std::string& caption) {
    ::SetWindowTextW(Handle(), detail::Wide(caption).c_str());
}

std::string TBitBtn::Caption() const {
    return detail::Utf8(detail::WindowText(Handle()));
}

void TBitBtn::Loaded(const TScale& scale) {
    TControl::Loaded(scale);
    if (kind_ == TBitBtnKind::Close) {
        // The form calls Loaded again at each change of scale, so an earlier picture may exist.
        // The button gets the new one first and the old one is destroyed after, so it never holds
        // a destroyed icon.
        HICON picture = ClosePicture(scale(kGlyphSize));
        ::SendMessageW(Handle(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));
        if (picture_)
            ::DestroyIcon(picture_);
        picture_ = picture;
    }
}

// Reached through the form's WM_COMMAND, for the mouse and the space bar.
void TBitBtn::Notified(int code) {
    if (code == BN_CLICKED)
        Click();
}

void TBitBtn::Click() {
    // The handler runs before the form closes. If it throws, the rest of the lambda is skipped and
    // the form stays open.
    CallGuarded([this] {
        if (OnClick)
            OnClick();
        if (kind_ == TBitBtnKind::Close && Owner())
            Owner()->Close();
    });
}

LRESULT CALLBACK TBitBtn::KeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR self) {
    auto* button = reinterpret_cast<TBitBtn*>(self);
    switch (message) {
        case WM_GETDLGCODE: {
            // Enter and the arrows are the button's own, not the dialog manager's (which would send the
            // form IDOK for Enter, and move among every control of the group for an arrow).
            LRESULT code = ::DefSubclassProc(window, message, wParam, lParam) | DLGC_WANTARROWS;
            // lParam is null when the question is not about a certain key, as when the form's
            // MoveFocus asks; only a pending Enter makes the button claim all keys, so Tab stays
            // with the dialog manager.
            const MSG* key = reinterpret_cast<const MSG*>(lParam);
            if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                button->Click();
                return 0;
            }
            if (wParam == VK_UP || wParam == VK_LEFT || wParam == VK_DOWN || wParam == VK_RIGHT) {
                // Up and Left go back in the tab order, Down and Right forward. When the search
                // comes round to this very button, the focus stays put; TRUE tells the form that
                // wParam is a window, not a direction.
                const bool back = wParam == VK_UP || wParam == VK_LEFT;
                HWND form = button->Owner()->Handle();
                HWND next = ::GetNextDlgTabItem(form, window, back);
                if (next && next != window)
                    ::SendMessageW(form, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                return 0;
            }
            break;
        // The same press of Enter also yields a character; it is dropped because the key press has
        // already clicked.
        case WM_CHAR:
            if (wParam == L'\r')
                return 0;
            break;
        default:
            break;
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace tabulix
