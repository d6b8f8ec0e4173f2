#pragma once
// Common ground of the controls a form holds, on Win32: each control is a child window of its form,
// described in design units (pixels at 96 pixels per inch, "0" 12 pixels high in the form's font):
//
//     Label1 = new TLabel(this);
//     Label1->SetBounds(6, 0, 24, 12);
//     Label1->SetCaption("桁数");
//
// Nothing is scaled while the description is written; TForm::Loaded() applies the scaling to all controls
// at once and ends their loading state (a control raises no change events while loading). The form owns
// its controls, menus and prompts and deletes them with itself.

#include <windows.h>

#include <string>

#include "components/Design.h"

namespace tabulix {

class TForm;

// Whatever a form owns.
class TComponent {
  public:
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

  protected:
    TComponent() = default;
};

class TControl : public TComponent {
  public:
    ~TControl() override;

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
    HWND Handle() const { return handle_; }

    // Called by TForm::Loaded() (and again when the form moves to a screen of other pixels per inch):
    // applies the scaled geometry and font, then ends loading.
    virtual void Loaded(const TScale& scale);
    // A notification the control's window sent its form (the code of WM_COMMAND), handed back to it.
    virtual void Notified(int code);
    // Whether Tab stops at the control.
    virtual bool TabStop() const { return false; }

    // The control whose window this is, or null.
    static TControl* FromHandle(HWND window);

  protected:
    // Creates the control's window as a child of the form's, hidden until the form is shown.
    TControl(TForm* owner, const wchar_t* windowClass, DWORD style, DWORD extendedStyle = 0);

  private:
    TForm* owner_;
    HWND handle_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool ownFont_ = false;
    TFont font_;
    HFONT ownHandle_ = nullptr;
    int tabOrder_ = -1;
    bool loading_ = true;
};

}  // namespace tabulix
