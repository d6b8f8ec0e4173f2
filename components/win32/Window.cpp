/*
 * Helpers for the window code: they carry text between UTF-8 and wide strings, make and measure
 * fonts, find a window's pixels per inch and build icons. They keep no state between calls, so no
 * order of calls is needed. MakeFont takes its face name through Wide, and CharHeight measures the
 * same em height that MakeFont asks for. IconFromXpm only decodes its text into pixels and leaves
 * the GDI work to IconFromPixels. The fonts and icons returned belong to the caller, who has to
 * destroy them.
 */
#include "components/win32/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "convert/wide/WideText.h"

namespace tabulix::detail {

std::wstring Wide(std::string_view utf8) {
    return wide::FromUtf8Shown(utf8);
}

// A failed conversion gives an empty string and its error code is dropped, so a caller can't tell
// it from empty input.
std::string Utf8(std::wstring_view wide) {
    unsigned long error = 0;
    return wide::ToUtf8(wide, error).value_or(std::string());
}

std::wstring WindowText(HWND window) {
    // The reported length leaves out the terminator, hence the extra character; the resize then
    // cuts to what was really copied. For "12" the buffer holds 3 and the result 2.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

HFONT MakeFont(const TFont& font, int pixelHeight) {
    LOGFONTW description{};
    description.lfHeight = -(pixelHeight > 0 ? pixelHeight : 1);  // negative: the character height
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = font.Charset == TFontCharset::ShiftJis ? SHIFTJIS_CHARSET : DEFAULT_CHARSET;
    description.lfOutPrecision = OUT_DEFAULT_PRECIS;
    description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    description.lfQuality = DEFAULT_QUALITY;
    description.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring face = Wide(font.Name);
    // Copies at most 31 characters; the zeroed structure supplies the terminator, so a longer name
    // is cut.
    wcsncpy(description.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return ::CreateFontIndirectW(&description);
}

int CharHeight(HFONT font) {
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ previous = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(nullptr, dc);
    return metrics.tmHeight - metrics.tmInternalLeading;
}

int DpiOf(HWND window) {
    // A null window, or one for which Windows reports 0, falls through to the screen's value.
    const UINT dpi = window ? ::GetDpiForWindow(window) : 0;
    if (dpi)
        return static_cast<int>(dpi);
    HDC dc = ::GetDC(nullptr);
    const int screen = ::GetDeviceCaps(dc, LOGPIXELSY);
    ::ReleaseDC(nullptr, dc);
    return screen > 0 ? screen : kDesignDpi;
}

HICON IconFromXpm(const char* const* xpm) {
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (!xpm || std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || width <= 0 ||
        height <= 0 || perPixel <= 0)
        return nullptr;
    // Each colour line: the pixel's characters, then "c" and "#RRGGBB" or "None".
    std::map<std::string, DWORD> palette;  // 0xAARRGGBB
    for (int i = 1; i <= colours; ++i) {
        const std::string line = xpm[i];
        const std::string key = line.substr(0, static_cast<std::size_t>(perPixel));
        // Starting at the key's last character keeps the key itself from matching. With two
        // characters per pixel, " c c #102030" would match at 0 and lose its colour; from 1 it
        // matches at 2.
        const std::size_t c = line.find(" c ", static_cast<std::size_t>(perPixel) - 1);
        const std::string value = c == std::string::npos ? std::string() : line.substr(c + 3);
        DWORD argb = 0;  // transparent
        // "#102030" becomes 0xFF102030, fully opaque; "None", a colour name or a missing value
        // stays transparent.
        if (value.size() >= 7 && value[0] == '#')
            argb = 0xFF000000u | static_cast<DWORD>(std::strtoul(value.substr(1, 6).c_str(), nullptr, 16));
        palette[key] = argb;
    }
    std::vector<DWORD> pixels(static_cast<std::size_t>(width * height), 0);
    for (int y = 0; y < height; ++y) {
        // The rows follow the header and the colour lines: with 2 colours, row 0 is xpm[3].
        const char* row = xpm[1 + colours + y];
        for (int x = 0; x < width; ++x) {
            const auto found =
                palette.find(std::string(row + x * perPixel, static_cast<std::size_t>(perPixel)));
            pixels[static_cast<std::size_t>(y * width + x)] = found == palette.end() ? 0 : found->second;
        }
    }
    return IconFromPixels(pixels.data(), width, height);
}

HICON IconFromPixels(const DWORD* argb, int width, int height) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;  // top-down
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC dc = ::GetDC(nullptr);
    HBITMAP colour =
        ::CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, dc);
    if (!colour)
        return nullptr;
    auto* pixels = static_cast<DWORD*>(bits);
    // The mask is set where a pixel is transparent; rows of whole 16-bit words.
    const int maskStride = (width + 15) / 16 * 2;
    // A width of 16 takes 2 bytes a row, 17 takes 4.
    std::vector<BYTE> mask(static_cast<std::size_t>(maskStride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const DWORD pixel = argb[y * width + x];
            pixels[y * width + x] = pixel;
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
            if ((pixel >> 24) == 0)
                mask[static_cast<std::size_t>(y * maskStride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    HBITMAP monochrome = ::CreateBitmap(width, height, 1, 1, mask.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = monochrome;
    info.hbmColor = colour;
    // The icon gets its own copies of both bitmaps, so they are deleted here whether or not the
    // call succeeds; on failure the result is null.
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(monochrome);
    ::DeleteObject(colour);
    return icon;
}

}  // namespace tabulix::detail
