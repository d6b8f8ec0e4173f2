#pragma once
// Common ground of the controls a form holds: the font description and the design-unit geometry.
//
// A control is created with its form as owner and described in design units (pixels at 96 pixels per
// inch, "0" 12 pixels high in the form's font):
//
//     Label1 = new TLabel(this);
//     Label1->SetBounds(6, 0, 24, 12);
//     Label1->SetCaption("桁数");
//
// Nothing is scaled while the description is written; TForm::Loaded() applies the scaling to all controls
// at once and ends their loading state (a control raises no change events while loading).

#include <QFont>
#include <QWidget>
#include <string>

#include "components/Design.h"

namespace tabulix {

// The Qt font for a description: the families rules::FontFamilies() asks for (the named one, then the
// metric-compatible "IPAPGothic"), then any installed font that covers Japanese, so that Japanese text
// renders where those are missing. pixelHeight is the final pixel size.
QFont MakeQFont(const TFont& font, int pixelHeight);

class TForm;

// Mixed into every control class next to its Qt widget base.
class TControl {
  public:
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // Position and size in design units, relative to the form's client area.
    void SetBounds(int left, int top, int width, int height);
    // The control's own font (design units). Without one the control uses the form's font.
    void SetFont(const TFont& font);
    // Position in the form's tab order, 0 first; controls without one follow in creation order.
    void SetTabOrder(int order);

    int TabOrder() const { return tabOrder_; }
    // True until the form has applied its description.
    bool Loading() const { return loading_; }
    TForm* Owner() const { return owner_; }

    // Called by TForm::Loaded(): applies the scaled geometry and font, then ends loading.
    virtual void Loaded(const TScale& scale);

  protected:
    // widget is the control itself (its Qt base); it is parented to the form's client area.
    TControl(TForm* owner, QWidget& widget);
    QWidget& Widget() const { return widget_; }

  private:
    TForm* owner_;
    QWidget& widget_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool ownFont_ = false;
    TFont font_;
    int tabOrder_ = -1;
    bool loading_ = true;
};

}  // namespace tabulix
