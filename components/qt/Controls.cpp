#include "components/Controls.h"

#include <QFontDatabase>
#include <QStringList>
#include <cstdlib>
#include <string_view>

#include "components/Forms.h"
#include "components/Rules.h"

namespace tabulix {

namespace {
QFontDatabase::WritingSystem WritingSystemOf(std::string_view language) {
    return language == "ja" ? QFontDatabase::Japanese : QFontDatabase::Any;
}
}  // namespace

QFont MakeQFont(const TFont& font, int pixelHeight) {
    QStringList families;
    for (const std::string& family : rules::FontFamilies(font.Name))
        families << QString::fromStdString(family);
    // Then any font that covers the texts' language: without it the font for missing families is the
    // desktop's default, which may have Latin glyphs only, and the captions would be drawn in two fonts.
    const QStringList covering = QFontDatabase::families(WritingSystemOf(rules::FontLanguage()));
    if (!covering.isEmpty())
        families << covering.front();
    QFont qfont;
    qfont.setFamilies(families);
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
