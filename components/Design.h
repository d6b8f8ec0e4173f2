#pragma once
// What a window description is written in, for every back end: fonts as the description names them, and
// the scaling from design units (pixels at 96 pixels per inch, "0" 12 pixels high in the form font) to
// the screen's pixels.

#include <string>

namespace tabulix {

enum class TFontCharset { Default, ShiftJis };

// A font as a window description names it. Height < 0 is the character height in design pixels,
// the form's description convention; Height > 0 is taken as the same.
struct TFont {
    std::string Name = "ＭＳ Ｐゴシック";
    int Height = -12;
    TFontCharset Charset = TFontCharset::ShiftJis;
};

// Integer scaling with rounding half away from zero, as all design values are scaled.
int MulDiv(int value, int numerator, int denominator);

// Design units are pixels at this many pixels per inch, with "0" this high in the form font.
constexpr int kDesignDpi = 96;
constexpr int kDesignCharHeight = 12;

// The factor from design units to screen pixels, measured by TForm::Loaded(). The description's rule (the
// form font's character height over 12) gives 96-dpi units; a back end whose toolkit does not scale to the
// screen itself (Win32) maps those to the screen's pixels by Dpi over 96, once. Qt maps its logical pixels
// to the screen itself and leaves Dpi at 96.
struct TScale {
    int Numerator = kDesignCharHeight;
    int Denominator = kDesignCharHeight;
    int Dpi = kDesignDpi;
    // A position, size or font height of the description: by the character height, then to the screen.
    int operator()(int value) const { return Screen(MulDiv(value, Numerator, Denominator)); }
    // A value in 96-dpi units that the character height does not scale (the form's outer size): to the
    // screen.
    int Screen(int value) const { return MulDiv(value, Dpi, kDesignDpi); }
};

// The scaling of a form: its font's character height in pixels follows the screen's pixels per inch;
// everything else (positions, sizes, the controls' own fonts) follows the character height the font got,
// measured once it is made.
int FontPixelHeight(const TFont& font, int dpi);
TScale ScaleForCharHeight(int measuredCharHeight);
// The same rule worked out at 96 pixels per inch, where the form font is FontPixelHeight(font, 96) high
// and its character measured designCharHeight, then mapped to a screen of dpi pixels per inch: at 144 a
// 208 x 113 window is 312 x 170, as Qt's scaling shows the Linux one.
TScale ScaleForScreen(int designCharHeight, int dpi);

}  // namespace tabulix
