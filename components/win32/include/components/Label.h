#pragma once
// Static text on a form (a STATIC window). Label1 = new TLabel(this); Label1->SetCaption("桁数");
// Label1->SetFocusControl(SpinEdit1) makes it the control's label: it stands right before the control in the
// window order, by which assistive technology names the control and a mnemonic in the caption moves the
// focus to it.

#include <string>

#include "components/Controls.h"

namespace tabulix {

class TLabel : public TControl {
  public:
    explicit TLabel(TForm* owner);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void SetFocusControl(TControl* control) { focusControl_ = control; }
    TControl* FocusControl() const { return focusControl_; }

  private:
    TControl* focusControl_ = nullptr;
};

}  // namespace tabulix
