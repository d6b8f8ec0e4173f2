/*
 * Gives the form a push button that can carry a drawn close picture and that handles Enter and the
 * arrow keys itself. Mouse clicks arrive from the form through Notified, while Enter is caught by
 * a window subclass; both end in Click, which runs the handler and then, for the Close kind,
 * closes the form. The picture is drawn in Loaded, once the scale is known, and again whenever the
 * form applies a new one.
 */
#include "components/BitBtn.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "components/ClosePicture.h"
#include "components/Forms.h"
#include "components/Guard.h"
#include "components/win32/Window.h"

namespace tabulix {

namespace {

// In design units; Loaded scales it to screen pixels.
constexpr int kGlyphSize = 16;
constexpr COLORREF kGround = RGB(255, 0, 255);  // no colour of the picture: the transparent part

COLORREF ColourOf(close_picture::Colour colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

// The close picture (components/ClosePicture.h), each coordinate taken as the design pixel it falls in.
HICON ClosePicture(int size) {
    using namespace close_picture;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    // A negative height stores the rows top down, so the first pixel is the top left one. At 32
    // bits a pixel is one DWORD and rows need no padding, which lets the loop below index size *
    // size values.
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
    // Scales a design coordinate and rounds to the nearest pixel. At twice the grid size, 3.7
    // gives 7 through at, but pixel floors it first and gives 6, so all points within one design
    // pixel land together.
    auto at = [size](double v) { return static_cast<int>(v * size / double(kGrid) + 0.5); };
    auto pixel = [&at](double v) { return at(std::floor(v)); };
    auto corner = [&pixel](Point point) { return POINT{pixel(point.x), pixel(point.y)}; };

    HBRUSH ground = ::CreateSolidBrush(kGround);
    RECT all{0, 0, size, size};
    ::FillRect(dc, &all, ground);
    ::DeleteObject(ground);
    HPEN framePen = ::CreatePen(PS_SOLID, 1, ColourOf(kFrameLine));
    HBRUSH frameBrush = ::CreateSolidBrush(ColourOf(kFrameFill));
    ::SelectObject(dc, framePen);
    ::SelectObject(dc, frameBrush);
    // GDI's rectangle ends before its right and bottom coordinates: they are the next pixel's.
    ::Rectangle(dc, pixel(kFrameTopLeft.x), pixel(kFrameTopLeft.y), pixel(kFrameTopLeft.x + kFrameWidth + 1),
                pixel(kFrameTopLeft.y + kFrameHeight + 1));
    HPEN doorPen = ::CreatePen(PS_SOLID, 1, ColourOf(kDoorLine));
    HBRUSH doorBrush = ::CreateSolidBrush(ColourOf(kDoorFill));
    ::SelectObject(dc, doorPen);
    ::SelectObject(dc, doorBrush);
    POINT door[std::size(kDoor)];
    std::transform(std::begin(kDoor), std::end(kDoor), door, corner);
    ::Polygon(dc, door, static_cast<int>(std::size(door)));
    // A width that rounds down to 0 is raised to one pixel.
    HPEN arrowPen = ::CreatePen(PS_SOLID, at(kArrowWidth) > 0 ? at(kArrowWidth) : 1, ColourOf(kArrowLine));
    ::SelectObject(dc, arrowPen);
    const POINT tip = corner(kArrowTip);
    // LineTo moves the current position, so each stroke starts again from the tip.
    for (const Point& end : kArrowEnds) {
        const POINT to = corner(end);
        ::MoveToEx(dc, tip.x, tip.y, nullptr);
        ::LineTo(dc, to.x, to.y);
    }
    ::SelectObject(dc, previous);
    for (HGDIOBJ object :
         {static_cast<HGDIOBJ>(framePen), static_cast<HGDIOBJ>(frameBrush), static_cast<HGDIOBJ>(doorPen),
          static_cast<HGDIOBJ>(doorBrush), static_cast<HGDIOBJ>(arrowPen)})
        ::DeleteObject(object);
    ::DeleteDC(dc);

    // Opaque where drawn, transparent on the ground.
    auto* pixels = static_cast<DWORD*>(bits);
    // A COLORREF keeps red in the low byte, a pixel of this bitmap keeps blue there, hence the
    // swap. The ground comes out as 0x00FF00FF.
    const DWORD groundBits = (GetRValue(kGround) << 16) | (GetGValue(kGround) << 8) | GetBValue(kGround);
    // The top byte is masked off for the comparison and then set as alpha: 0x00FF00FF becomes 0,
    // black becomes 0xFF000000.
    for (int i = 0; i < size * size; ++i)
        pixels[i] = (pixels[i] & 0x00FFFFFF) == groundBits ? 0 : pixels[i] | 0xFF000000;
    // The bitmap owns the memory behind pixels, so the icon is made before the bitmap is deleted.
    HICON picture = detail::IconFromPixels(pixels, size, size);
    ::DeleteObject(colour);
    return picture;
}

}  // namespace

TBitBtn::TBitBtn(TForm* owner, TBitBtnKind kind) : TControl(owner, L"Button", BS_PUSHBUTTON), kind_(kind) {
    ::SetWindowSubclass(Handle(), &TBitBtn::KeyProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

TBitBtn::~TBitBtn() {
    ::RemoveWindowSubclass(Handle(), &TBitBtn::KeyProc, 1);
    // The button control does not take ownership of an image set with BM_SETIMAGE, so the icon is
    // freed here.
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
        HICON picture = ClosePicture(scale(kGlyphSize));
        ::SendMessageW(Handle(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));
        // The old icon goes only after the button has the new one, so the button is not left with
        // a destroyed handle.
        if (picture_)
            ::DestroyIcon(picture_);
        picture_ = picture;
    }
}

void TBitBtn::Notified(int code) {
    if (code == BN_CLICKED)
        Click();
}

void TBitBtn::Click() {
    // The handler runs before the form closes; an exception it throws leaves the lambda and skips
    // the Close.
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
            // lParam is null for a general query, such as the one TForm::MoveFocus sends. All keys
            // are claimed only for an Enter press, so Tab stays with the dialog manager.
            const MSG* key = reinterpret_cast<const MSG*>(lParam);
            if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN)
                code |= DLGC_WANTALLKEYS;
            return code;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // Returning without the default procedure means no BN_CLICKED follows, so one
                // press gives one Click.
                button->Click();
                return 0;
            }
            if (wParam == VK_UP || wParam == VK_LEFT || wParam == VK_DOWN || wParam == VK_RIGHT) {
                const bool back = wParam == VK_UP || wParam == VK_LEFT;
                HWND form = button->Owner()->Handle();
                // Walks the tab stops in the Z order TForm::Loaded set up, backwards for Up and
                // Left. A lone tab stop yields this button again, and the focus stays.
                HWND next = ::GetNextDlgTabItem(form, window, back);
                if (next && next != window)
                    ::SendMessageW(form, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                return 0;
            }
            break;
        // The Enter handled above also arrives as a character, which is swallowed here.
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
