#pragma once
// The palettes the window is tried in besides the style's own: a dark one and a high-contrast one (white
// on black, as the high-contrast schemes users pick).

#include <QPalette>
#include <string>

namespace tabulix::test {

inline QPalette DarkPalette() {
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
    for (auto [role, color] : {std::pair{QPalette::Window, window},
                               {QPalette::Button, window},
                               {QPalette::Base, base},
                               {QPalette::AlternateBase, window},
                               {QPalette::WindowText, text},
                               {QPalette::Text, text},
                               {QPalette::ButtonText, text},
                               {QPalette::BrightText, QColor(Qt::red)},
                               {QPalette::Light, QColor(80, 80, 80)},
                               {QPalette::Midlight, QColor(66, 66, 66)},
                               {QPalette::Mid, QColor(40, 40, 40)},
                               {QPalette::Dark, QColor(25, 25, 25)},
                               {QPalette::Shadow, QColor(0, 0, 0)},
                               {QPalette::Highlight, QColor(42, 130, 218)},
                               {QPalette::HighlightedText, QColor(Qt::black)},
                               {QPalette::ToolTipBase, window},
                               {QPalette::ToolTipText, text}})
        p.setColor(role, color);
    return p;
}

inline QPalette HighContrastPalette() {
    QPalette p;
    const QColor black(Qt::black), white(Qt::white);
    for (auto [role, color] : {std::pair{QPalette::Window, black},
                               {QPalette::Button, black},
                               {QPalette::Base, black},
                               {QPalette::AlternateBase, black},
                               {QPalette::WindowText, white},
                               {QPalette::Text, white},
                               {QPalette::ButtonText, white},
                               {QPalette::BrightText, QColor(Qt::yellow)},
                               {QPalette::Light, white},
                               {QPalette::Midlight, white},
                               {QPalette::Mid, white},
                               {QPalette::Dark, white},
                               {QPalette::Shadow, white},
                               {QPalette::Highlight, QColor(26, 235, 255)},
                               {QPalette::HighlightedText, black},
                               {QPalette::ToolTipBase, black},
                               {QPalette::ToolTipText, white}})
        p.setColor(role, color);
    return p;
}

// "default" (the style's own), "dark" or "high-contrast".
inline QPalette PaletteNamed(const std::string& name, const QPalette& standard) {
    if (name == "dark")
        return DarkPalette();
    if (name == "high-contrast")
        return HighContrastPalette();
    return standard;
}

}  // namespace tabulix::test

#include <QApplication>
#include <QImage>
#include <cmath>

namespace tabulix::test {

// The WCAG contrast ratio of two colours: 1 (none) to 21 (black on white); 3 is the least a focus mark or
// a control's state needs.
inline double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How many pixels of `marked` differ from `plain` in a colour that stands out against `ground`.
inline int MarkPixels(const QImage& marked, const QImage& plain, const QColor& ground) {
    int count = 0;
    for (int y = 0; y < marked.height() && y < plain.height(); ++y)
        for (int x = 0; x < marked.width() && x < plain.width(); ++x)
            if (marked.pixel(x, y) != plain.pixel(x, y) && Contrast(marked.pixelColor(x, y), ground) >= 3)
                ++count;
    return count;
}

// The palettes by name, with the application's palette set to each for as long as the object lives.
class PaletteScope {
  public:
    explicit PaletteScope(const std::string& name) : saved_(QApplication::palette()) {
        QApplication::setPalette(PaletteNamed(name, saved_));
    }
    ~PaletteScope() { QApplication::setPalette(saved_); }
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;

  private:
    QPalette saved_;
};

inline const char* const kPaletteNames[] = {"default", "dark", "high-contrast"};

}  // namespace tabulix::test
