#pragma once
// Numeric field with up and down buttons at its right.
//
//     SpinEdit1 = new TSpinEdit(this);
//     SpinEdit1->SetBounds(0, 13, 97, 22);
//     SpinEdit1->SetMinValue(1); SpinEdit1->SetMaxValue(4); SpinEdit1->SetValue(4);
//     SpinEdit1->SetIncrement(1); SpinEdit1->SetFont({"ＭＳ Ｐゴシック", -13, TFontCharset::ShiftJis});
//     SpinEdit1->SetTabOrder(1);
//     SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
//
// Value() reads the text (blanks, sign or "$" hexadecimal; unreadable text reads as the minimum) and never
// clamps. SetValue() clamps to MinValue..MaxValue and writes the text. OnChange runs on every real change
// of the text, never while the form is loading. Up/Down keys and the buttons step by Increment with
// clamping; leaving the field for another control of the window clamps an out-of-range value (using the
// menu is not leaving it). Text committed by an input method meets the rule of typed keys. Refused keys
// beep through Beep() (see components/Beep.h).

#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <string>

#include "components/Controls.h"
#include "components/Rules.h"
#include "components/SpinValue.h"

namespace tabulix {

// Reads text as the field does (components/Rules.h).
using rules::ReadSpinValue;

namespace detail {
class SpinButton;

// Stops every spin button held down, so that no step repeats on: a modal prompt or box about to open takes
// the pointer, and the button would never see its release.
void CancelSpinRepeats();
}  // namespace detail

class TSpinEdit : public QLineEdit, public TControl {
  public:
    explicit TSpinEdit(TForm* owner);
    ~TSpinEdit() override;

    int Value() const;
    void SetValue(int value);
    std::string Text() const;
    // Replaces the text as typed text would, without clamping.
    void SetText(const std::string& text);

    void SetMinValue(int value) { value_.min = value; }
    void SetMaxValue(int value) { value_.max = value; }
    void SetIncrement(int value) { value_.increment = value; }
    int MinValue() const { return value_.min; }
    int MaxValue() const { return value_.max; }
    int Increment() const { return value_.increment; }

    std::function<void()> OnChange;

    // The repeat timing of the buttons while held: first step after `first` ms, then every `next` ms.
    // Program-wide; tests shorten it.
    static void SetRepeatTiming(int first, int next);

    QWidget* UpButton() const;
    QWidget* DownButton() const;

    void Loaded(const TScale& scale) override;
    void setVisible(bool visible) override;

  protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class detail::SpinButton;
    void Step(int delta);
    void EnterFromButton();
    void TextChanged(const QString& text);
    void PlaceButtons();
    void ClampOnLeaving();
    void FocusChanged(QWidget* now);

    SpinValue value_;  // bounds and step (components/SpinValue.h)
    int buttonWidth_ = 15;
    QString lastText_;
    QMetaObject::Connection focusWatch_;
    bool leftForMenu_ = false;  // the focus went from here to the menu and has not settled since
    // The buttons are children of the field's parent, which may delete them before the field (its children
    // go in their order, which raising one changes): the field deletes those still there as it goes.
    QPointer<detail::SpinButton> up_;
    QPointer<detail::SpinButton> down_;
};

}  // namespace tabulix
