/*
 * Converts design sizes to pixels in integers; the scales built here keep their ratio and leave
 * the rounding to MulDiv.
 */
#include "components/Design.h"

#include <cstdlib>

namespace tabulix {

int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    // Division truncates, so half the divisor goes on first: 113 * 144 / 96 is 169.5 and gives
    // 170.
    const long long half = denominator / 2;
    // Rounds half away from zero for either sign.
    const long long result = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(result);
}

int FontPixelHeight(const TFont& font, int dpi) {
    return MulDiv(std::abs(font.Height), dpi, kDesignDpi);
}

TScale ScaleForCharHeight(int measuredCharHeight) {
    return TScale{measuredCharHeight, kDesignCharHeight};
}

TScale ScaleForScreen(int designCharHeight, int dpi) {
    return TScale{designCharHeight, kDesignCharHeight, dpi};
}

}  // namespace tabulix
