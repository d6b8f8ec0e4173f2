/*
 * Keeps each control's unscaled bounds and font, and scales them only when Loaded applies them to
 * the widget. While loading_ is set, SetBounds and SetFont just store their values. Loaded clears
 * it, so later calls take effect at once.
 */
#include "components/Controls.h"

#include <cstdlib>

#include "components/Forms.h"

namespace tabulix {

int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    // For 5 * 1 / 2, half is 1 and (5 + 1) / 2 gives 3; for -5 it gives -3. The rounding relies on
    // a positive denominator.
    const long long half = denominator / 2;
    // Rounds half away from zero for either sign.
    const long long result = product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(result);
}

QFont MakeQFont(const TFont& font, int pixelHeight) {
    QFont qfont;
    // Debian has no alias for the Japanese system font; IPAPGothic has its metrics.
    qfont.setFamilies({QString::fromStdString(font.Name), QStringLiteral("IPAPGothic")});
    // Qt refuses a pixel size of 0 or less, so a height scaled down to nothing becomes 1.
    qfont.setPixelSize(pixelHeight > 0 ? pixelHeight : 1);
    return qfont;
}

TControl::TControl(TForm* owner, QWidget& widget) : owner_(owner), widget_(widget) {}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (!loading_)
        Loaded(owner_ ? owner_->Scale() : TScale{});
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    ownFont_ = true;
    if (!loading_)
        Loaded(owner_ ? owner_->Scale() : TScale{});
}

void TControl::SetTabOrder(int order) {
    tabOrder_ = order;
}

void TControl::Loaded(const TScale& scale) {
    widget_.setGeometry(scale(left_), scale(top_), scale(width_), scale(height_));
    if (ownFont_)
        widget_.setFont(MakeQFont(font_, scale(std::abs(font_.Height))));
    loading_ = false;
}

}  // namespace tabulix
