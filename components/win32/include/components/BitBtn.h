#pragma once
// Push button with a picture (a BUTTON window with an image beside its text, common controls 6). The
// kind "close" shows the close picture and closes its form when pressed.
//
//     BitBtn1 = new TBitBtn(this, TBitBtnKind::Close);
//     BitBtn1->SetBounds(109, 13, 84, 28);
//     BitBtn1->SetCaption("閉じる(&C)");   // "&C": Alt+C presses it from anywhere in the window
//     BitBtn1->SetTabOrder(0);
//
// It is neither default nor cancel button. While it has the focus, Enter, Space and its mnemonic letter
// alone press it; an arrow key moves the focus on to the previous (Up, Left) or next (Down, Right) control.

#include <functional>
#include <string>

#include "components/Controls.h"

namespace tabulix {

enum class TBitBtnKind { Custom, Close };

class TBitBtn : public TControl {
  public:
    TBitBtn(TForm* owner, TBitBtnKind kind);
    ~TBitBtn() override;
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    TBitBtnKind Kind() const { return kind_; }

    // Runs before the kind's own action (closing the form for Close).
    std::function<void()> OnClick;
    // Presses the button, as a click does.
    void Click();

    void Loaded(const TScale& scale) override;
    void Notified(int code) override;
    bool TabStop() const override { return true; }

  private:
    static LRESULT CALLBACK KeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR self);
    TBitBtnKind kind_;
    HICON picture_ = nullptr;
};

}  // namespace tabulix
