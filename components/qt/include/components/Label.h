#pragma once
// Static text on a form. Label1 = new TLabel(this); Label1->SetBounds(...); Label1->SetCaption("桁数");
// Label1->SetFocusControl(SpinEdit1) makes it the control's label: assistive technology names the control
// by the caption and relates the two (a mnemonic in the caption would also move the focus there).

#include <QLabel>
#include <string>

#include "components/Controls.h"

namespace tabulix {

class TLabel : public QLabel, public TControl {
  public:
    explicit TLabel(TForm* owner);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    void SetFocusControl(QWidget* control);
};

}  // namespace tabulix
