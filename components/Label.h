#pragma once
// Static text on a form. Label1 = new TLabel(this); Label1->SetBounds(...); Label1->SetCaption("桁数");

#include <QLabel>
#include <string>

#include "components/Controls.h"

namespace tabulix {

class TLabel : public QLabel, public TControl {
  public:
    explicit TLabel(TForm* owner);
    void SetCaption(const std::string& caption);
    std::string Caption() const;
};

}  // namespace tabulix
