#include "components/BitBtn.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <iterator>

#include "components/ClosePicture.h"
#include "components/Forms.h"
#include "components/Guard.h"

namespace tabulix {

namespace {

constexpr int kGlyphSize = 16;

QColor ColourOf(close_picture::Colour colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

QPointF PointOf(close_picture::Point point) {
    return QPointF(point.x, point.y);
}

// The close picture (components/ClosePicture.h).
QPixmap ClosePicture(int size) {
    using namespace close_picture;
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / double(kGrid), size / double(kGrid));
    p.setPen(QPen(ColourOf(kFrameLine), 1));
    p.setBrush(ColourOf(kFrameFill));
    p.drawRect(QRectF(PointOf(kFrameTopLeft), QSizeF(kFrameWidth, kFrameHeight)));
    QPainterPath door;
    door.moveTo(PointOf(kDoor[0]));
    for (std::size_t i = 1; i < std::size(kDoor); ++i)
        door.lineTo(PointOf(kDoor[i]));
    door.closeSubpath();
    p.setBrush(ColourOf(kDoorFill));
    p.setPen(QPen(ColourOf(kDoorLine), 1));
    p.drawPath(door);
    p.setPen(QPen(ColourOf(kArrowLine), kArrowWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const Point& end : kArrowEnds)
        p.drawLine(PointOf(kArrowTip), PointOf(end));
    return picture;
}

}  // namespace

TBitBtn::TBitBtn(TForm* owner, TBitBtnKind kind)
    : QPushButton(owner->ClientArea()), TControl(owner, *this), kind_(kind) {
    setAutoDefault(false);
    setDefault(false);
    if (kind_ == TBitBtnKind::Close)
        setIcon(QIcon(ClosePicture(kGlyphSize * 2)));
    setIconSize(QSize(kGlyphSize, kGlyphSize));
    connect(this, &QPushButton::clicked, this, [this] {
        CallGuarded([this] {
            if (OnClick)
                OnClick();
            if (kind_ == TBitBtnKind::Close && Owner())
                Owner()->close();
        });
    });
}

void TBitBtn::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
}

std::string TBitBtn::Caption() const {
    return text().toStdString();
}

void TBitBtn::Loaded(const TScale& scale) {
    TControl::Loaded(scale);
    setIconSize(QSize(scale(kGlyphSize), scale(kGlyphSize)));
}

void TBitBtn::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    // The focus mark the window's platform draws on a focused push button: a dotted rectangle inside its
    // face, in the button's text colour, so that it stands out in every palette and not by colour alone.
    // The style's own mark (an outline in the highlight colour) stays beside it.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    QPainter painter(this);
    QPen pen(palette().color(QPalette::ButtonText), 1, Qt::DotLine);
    painter.setPen(pen);
    const int inset = std::max(3, Owner() ? Owner()->Scale()(4) : 4);
    painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers chord =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (chord == Qt::NoModifier && !event->isAutoRepeat()) {
        // Outside a dialog Qt's push button ignores Enter; this one takes it as a press.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        // The mnemonic letter alone presses the focused button.
        const QKeySequence mnemonic = QKeySequence::mnemonic(text());
        if (!mnemonic.isEmpty() && event->key() == mnemonic[0].key()) {
            click();
            return;
        }
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace tabulix
