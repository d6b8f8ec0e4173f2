#pragma once
// Internal: what the Win32 back end's windows share.

#include <windows.h>

#include <string>
#include <string_view>

#include "components/Design.h"

namespace tabulix::detail {

// Texts are UTF-8 in the layer's API and wide in every Windows call, so that they show right whatever the
// system's ANSI code page is. They are the program's own texts and names, which are UTF-8 (a name from
// Windows comes through Utf8); a byte that is none shows as U+FFFD.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
std::wstring WindowText(HWND window);

HINSTANCE Instance();

// The font of a description with this character height in pixels: the named face at its character set;
// where the face is missing, Windows' font mapping chooses one of that character set.
HFONT MakeFont(const TFont& font, int pixelHeight);
// The character height (em) of a font in pixels: its cell height without the internal leading. As the
// Qt back end measures, so that a stand-in font with taller cells does not stretch the design.
int CharHeight(HFONT font);

// A window's pixels per inch (the primary screen's before it has one of its own).
int DpiOf(HWND window);

// Makes an icon of an XPM image given as its C source array (one or two characters per pixel, "None"
// transparent), of the image's own size.
HICON IconFromXpm(const char* const* xpm);
// Makes an icon of 32-bit pixels (0xAARRGGBB, rows from the top); a pixel of alpha 0 is transparent.
HICON IconFromPixels(const DWORD* argb, int width, int height);

}  // namespace tabulix::detail
