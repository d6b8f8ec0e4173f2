#include "components/SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>

#include "components/Beep.h"
#include "components/Forms.h"
#include "components/Guard.h"
#include "components/Rules.h"

namespace tabulix {

namespace {
int repeatFirst = 400;
int repeatNext = 100;

bool TypedCharacterAccepted(QChar c) {
    return rules::FieldAcceptsTypedCharacter(c.unicode());
}

bool IsControlCharacter(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// The menu bar and its drop-downs: taking the focus there is using the menu, not leaving the field.
bool IsMenu(const QWidget* widget) {
    return qobject_cast<const QMenuBar*>(widget) || qobject_cast<const QMenu*>(widget);
}
}  // namespace

namespace detail {

// One of the field's two buttons. They are the field's siblings, not its children: a press on a child would
// make Qt hand the field the focus by mouse before the button sees the press, and the field must take the
// focus only for the left button, with its whole text selected. Qt's auto-repeat restarts its delay when the
// pointer comes back, so the repeat is driven here: ticks run from press to release, and step only while the
// pointer is over the button.
class SpinButton : public QWidget {
  public:
    SpinButton(TSpinEdit* field, int direction)
        : QWidget(field->parentWidget()), field_(field), direction_(direction) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        timer_.setSingleShot(false);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    }

    void Cancel() {
        timer_.stop();
        pressed_ = false;
        over_ = false;
        update();
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();  // never to the field underneath, which would place its caret
        if (event->button() != Qt::LeftButton || pressed_)
            return;
        pressed_ = true;
        over_ = true;
        update();
        timer_.start(repeatFirst);
        field_->EnterFromButton();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        if (!pressed_)
            return;
        const bool over = rect().contains(event->position().toPoint());
        if (over != over_) {
            over_ = over;
            update();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() != Qt::LeftButton || !pressed_)
            return;
        const bool over = rect().contains(event->position().toPoint());
        Cancel();
        if (over)
            field_->Step(direction_ * field_->Increment());
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // A second quick click is a click like the first.
        mousePressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= (pressed_ && over_) ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = rect().adjusted(2, 1, -2, -1);
        style()->drawPrimitive(direction_ > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                               &arrow, &painter, this);
    }

  private:
    void Tick() {
        timer_.setInterval(repeatNext);
        if (over_)
            field_->Step(direction_ * field_->Increment());
    }

    TSpinEdit* field_;
    int direction_;
    QTimer timer_;
    bool pressed_ = false;
    bool over_ = false;
};

void CancelSpinRepeats() {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* button = dynamic_cast<SpinButton*>(widget))
            button->Cancel();
}

}  // namespace detail

TSpinEdit::TSpinEdit(TForm* owner)
    : QLineEdit(owner->ClientArea()),
      TControl(owner, *this),
      up_(new detail::SpinButton(this, +1)),
      down_(new detail::SpinButton(this, -1)) {
    // Dropped files go to the form, not into the text.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { TextChanged(text); });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { FocusChanged(now); });
    PlaceButtons();
}

TSpinEdit::~TSpinEdit() {
    // Before the widget part goes: it moves the focus away, and this object is no field by then.
    disconnect(focusWatch_);
    delete up_.data();
    delete down_.data();
}

void TSpinEdit::setVisible(bool visible) {
    QLineEdit::setVisible(visible);
    if (up_ && down_) {
        up_->setVisible(visible);
        down_->setVisible(visible);
    }
}

void TSpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && up_ && down_) {
        up_->setEnabled(isEnabled());
        down_->setEnabled(isEnabled());
    }
}

void TSpinEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    PlaceButtons();
}

int TSpinEdit::Value() const {
    return value_.Read(Text());
}

void TSpinEdit::SetValue(int value) {
    SetText(std::to_string(value_.Clamp(value)));
}

std::string TSpinEdit::Text() const {
    return text().toStdString();
}

void TSpinEdit::SetText(const std::string& text) {
    const QString newText = QString::fromStdString(text);
    if (newText == this->text())
        return;
    // A whole selection stays whole, so that after entering through a button a typed digit still
    // replaces the stepped value.
    const bool wholeSelected = hasSelectedText() && selectedText() == this->text();
    setText(newText);
    if (wholeSelected)
        selectAll();
}

void TSpinEdit::SetRepeatTiming(int first, int next) {
    repeatFirst = first;
    repeatNext = next;
}

QWidget* TSpinEdit::UpButton() const {
    return up_;
}
QWidget* TSpinEdit::DownButton() const {
    return down_;
}

void TSpinEdit::Step(int delta) {
    SetValue(value_.Step(Value(), delta));
}

void TSpinEdit::EnterFromButton() {
    if (hasFocus())
        return;
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void TSpinEdit::TextChanged(const QString& text) {
    if (text == lastText_)
        return;
    lastText_ = text;
    if (!Loading() && OnChange)
        CallGuarded(OnChange);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers chord =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (chord == Qt::NoModifier && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        Step(event->key() == Qt::Key_Up ? value_.increment : -value_.increment);
        return;
    }
    const QString typed = event->text();
    if (chord != Qt::NoModifier) {
        // A chord is a command, never text (see components/Rules.h). The field sees the key without its
        // character, so that its editing commands, which go by key and modifiers, still work.
        QKeyEvent command(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                          event->nativeVirtualKey(), event->nativeModifiers(), QString(),
                          event->isAutoRepeat(), event->count());
        QLineEdit::keyPressEvent(&command);
        const bool types = !typed.isEmpty() && !IsControlCharacter(typed.front());
        const rules::Chord held{(chord & Qt::ControlModifier) != 0, (chord & Qt::AltModifier) != 0,
                                (chord & Qt::MetaModifier) != 0};
        if (rules::KeyWithChord(held, command.isAccepted(), types) == rules::ChordOutcome::Refused) {
            Beep();
            return;
        }
        event->setAccepted(command.isAccepted());
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Beep();
        return;
    }
    if (!typed.isEmpty() && !IsControlCharacter(typed.front()) && !TypedCharacterAccepted(typed.front())) {
        Beep();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Text an input method commits is typed text: each character meets the rule of typed keys, and a
    // commit holding any other character is refused whole, with a beep. The composition is ended either way.
    const QString commit = event->commitString();
    if (!std::all_of(commit.begin(), commit.end(), TypedCharacterAccepted)) {
        Beep();
        QInputMethodEvent cleared;
        QLineEdit::inputMethodEvent(&cleared);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Only a move to another control of this window clamps; a menu, another window or a box does not.
    // From the menu bar the focus usually comes back here; if it goes on to another control instead, the
    // field is left then (see FocusChanged).
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    const QWidget* next = QApplication::focusWidget();
    if (!next || next == this || next->window() != window())
        return;
    if (reason == Qt::MenuBarFocusReason || IsMenu(next)) {
        leftForMenu_ = true;
        return;
    }
    ClampOnLeaving();
}

void TSpinEdit::FocusChanged(QWidget* now) {
    if (!leftForMenu_ || IsMenu(now))
        return;
    // Another window, or none, while the menu was in use: the focus has not settled in this window yet.
    if (now != this && (!now || now->window() != window()))
        return;
    leftForMenu_ = false;
    // Back in the field: the menu was only used. On another control: the field was left through the menu.
    if (now != this)
        ClampOnLeaving();
}

void TSpinEdit::ClampOnLeaving() {
    const int value = Value();
    if (value_.Clamp(value) != value)
        SetValue(value);
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButtons();
}

void TSpinEdit::Loaded(const TScale& scale) {
    buttonWidth_ = scale(15);
    TControl::Loaded(scale);
    PlaceButtons();
}

void TSpinEdit::PlaceButtons() {
    if (!up_ || !down_)
        return;  // the parent is deleting its children
    const int inset = 1;
    const int width = std::min(buttonWidth_, std::max(0, this->width() - 2 * inset));
    const int inner = std::max(0, height() - 2 * inset);
    const int upper = inner / 2;
    const int left = x() + this->width() - inset - width;
    up_->setGeometry(left, y() + inset, width, upper);
    down_->setGeometry(left, y() + inset + upper, width, inner - upper);
    up_->raise();
    down_->raise();
    setTextMargins(0, 0, width, 0);
}

}  // namespace tabulix
