#pragma once
// Numeric field with up and down buttons at its right, on Win32: an EDIT window whose frame holds the two
// buttons, drawn by the layer inside its right edge beside the client area (the common up-down control
// steps on the press and repeats at its own pace; these step as described below).
//
//     SpinEdit1 = new TSpinEdit(this);
//     SpinEdit1->SetBounds(0, 13, 97, 22);
//     SpinEdit1->SetMinValue(1); SpinEdit1->SetMaxValue(4); SpinEdit1->SetValue(4);
//     SpinEdit1->SetIncrement(1); SpinEdit1->SetFont({"ＭＳ Ｐゴシック", -13, TFontCharset::ShiftJis});
//     SpinEdit1->SetTabOrder(1);
//     SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
//
// Value() reads the text (components/Rules.h) and never clamps. SetValue() clamps to MinValue..MaxValue
// and writes the text. OnChange runs on every real change of the text, never while the form is loading.
// Up/Down keys and the buttons step by Increment with clamping; the buttons answer the left mouse button
// only: a press moves the focus into the field (its whole text selected) without a step, the release over
// the button steps, and while held a step comes 400 ms after the press and then every 100 ms, each only
// while the pointer is over the button. Leaving the field for another control of the window clamps an
// out-of-range value (using the menu is not leaving it). Typed characters meet components/Rules.h; a
// refused one beeps through Beep() (components/Beep.h); pasted text goes in as it is.

#include <functional>
#include <string>

#include "components/Controls.h"
#include "components/Rules.h"
#include "components/SpinValue.h"

namespace tabulix {

// Reads text as the field does (components/Rules.h).
using rules::ReadSpinValue;

class TSpinEdit : public TControl {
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

    void Loaded(const TScale& scale) override;
    void Notified(int code) override;
    bool TabStop() const override { return true; }

  private:
    static LRESULT CALLBACK FieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self);
    // The buttons' share of the field's messages; false leaves the message to the field.
    bool ButtonMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // The button of a direction (+1 up, -1 down) in the field's window coordinates; the one at a point
    // of the screen, or 0.
    RECT ButtonArea(int direction) const;
    int ButtonAt(POINT screen) const;
    void PaintButtons();
    void Step(int delta);
    void EnterFromButton();
    void TextChanged();
    void ClampOnLeaving();

    SpinValue value_;       // bounds and step (components/SpinValue.h)
    int buttonWidth_ = 15;  // as scaled; the strip the client area leaves is at most the field's width
    int stripWidth_ = 0;
    std::wstring lastText_;
    int pressed_ = 0;    // the direction of the button held down, 0 for none
    bool over_ = false;  // the pointer is over the pressed button
};

}  // namespace tabulix
