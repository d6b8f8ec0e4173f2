#pragma once
// Push button with a picture. The kind "close" draws a close picture and closes its form when pressed.
//
//     BitBtn1 = new TBitBtn(this, TBitBtnKind::Close);
//     BitBtn1->SetBounds(109, 13, 84, 28);
//     BitBtn1->SetCaption("閉じる(&C)");   // "&C": Alt+C presses it from anywhere in the window
//     BitBtn1->SetTabOrder(0);
//
// While it has the focus it shows the focus mark, from the start (see components/Rules.h).
// It is neither default nor cancel button. While it has the focus, Enter, Space and its mnemonic letter
// alone press it; an arrow key moves the focus on to the previous (Up, Left) or next (Down, Right) control.

#include <QPushButton>
#include <functional>
#include <string>

#include "components/Controls.h"

namespace tabulix {

enum class TBitBtnKind { Custom, Close };

class TBitBtn : public QPushButton, public TControl {
  public:
    TBitBtn(TForm* owner, TBitBtnKind kind);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    TBitBtnKind Kind() const { return kind_; }

    // Runs before the kind's own action (closing the form for Close).
    std::function<void()> OnClick;

    void Loaded(const TScale& scale) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    TBitBtnKind kind_;
};

}  // namespace tabulix
