#include "components/BitBtn.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

#include "components/Forms.h"
#include "components/Guard.h"

namespace tabulix {

namespace {

constexpr int kGlyphSize = 16;

// The close picture: a door standing open in its frame, with an arrow leaving through it.
QPixmap ClosePicture(int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    // Frame.
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(5.5, 1.5, 8, 13));
    // Open door, swung towards the viewer.
    QPainterPath door;
    door.moveTo(5.5, 1.5);
    door.lineTo(9.5, 3.0);
    door.lineTo(9.5, 15.5);
    door.lineTo(5.5, 14.5);
    door.closeSubpath();
    p.setBrush(QColor(200, 150, 60));
    p.setPen(QPen(QColor(120, 80, 20), 1));
    p.drawPath(door);
    // Arrow out to the left.
    p.setPen(QPen(QColor(0, 128, 0), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(1.0, 8.0), QPointF(5.0, 8.0));
    p.drawLine(QPointF(1.0, 8.0), QPointF(3.0, 6.0));
    p.drawLine(QPointF(1.0, 8.0), QPointF(3.0, 10.0));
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
