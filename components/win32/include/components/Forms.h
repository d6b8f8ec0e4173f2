#pragma once
// The form, on Win32: a top-level window with an optional menu bar and controls placed in design units.
//
// A form class derives from TForm and writes its whole window description in its constructor:
//
//     TForm1::TForm1() {
//         SetCaption("TABULIX");
//         SetSize(208, 113);                      // outer size, frame included
//         SetFont({"ＭＳ Ｐゴシック", -12, TFontCharset::ShiftJis});
//         SetIcon(tabulix_icon);                  // an XPM image as its C source array
//         MainMenu1 = new TMainMenu(this);
//         ...
//         OnCreate = [this] { FormCreate(); };
//     }
//
// Application->CreateForm<TForm1>() then calls Loaded(), which applies the scaling, and then runs
// OnCreate. The scaling is worked out at 96 pixels per inch (positions, sizes and the controls' own fonts
// by the form font's character height there over 12; the outer size kept) and mapped to the screen's
// pixels by its pixels per inch over 96, once; the form font is made at its height for the screen. Windows
// scales nothing of a per-monitor aware window's own, so this makes it look alike on every screen; on
// WM_DPICHANGED it is mapped anew and the form takes the rectangle Windows suggests. On first show the
// form takes its outer size and is centred by it on the primary screen, never above or left of its corner;
// it is not re-centred later. A sizeable frame with the system menu and the minimise and maximise boxes;
// resizing leaves the controls where they are. Closing the main form ends the application.
// Keys go through the dialog manager (IsDialogMessage): Tab, Shift+Tab and the controls' mnemonics.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/Controls.h"

namespace tabulix {

class TForm {
  public:
    TForm();
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    // Outer size in design units (pixels at 96 pixels per inch), frame included; kept by the scaling.
    void SetSize(int width, int height);
    // The form font (design units); the controls without an own font use it.
    void SetFont(const TFont& font);
    // An XPM image given as its C source array: the window's icon, large and small.
    void SetIcon(const char* const* xpm);

    // Registers the form as a target for files dropped from the shell (DragAcceptFiles). handler receives
    // the paths of a drop (UTF-8) in the shell's order, after the drop's data has been released, through
    // the guard. Calling again replaces the handler.
    void AcceptDroppedFiles(std::function<void(std::vector<std::string> paths)> handler);

    // Applies the description: scaling, tab order, first focus; ends the loading state. Idempotent.
    void Loaded();
    bool IsLoaded() const { return loaded_; }
    // The factor applied by Loaded().
    const TScale& Scale() const { return scale_; }

    HWND Handle() const { return handle_; }
    // The scaled form font, for the controls without an own font.
    HFONT FontHandle() const { return font_; }

    std::function<void()> OnCreate;

    // Runs OnCreate through the guard; called by TApplication::CreateForm.
    void DoCreate();

    // Shows the form with a ShowWindow command; the first show sizes and places it first.
    void Show(int showCommand = SW_SHOWNORMAL);
    // Closes the form as its frame's close box does.
    void Close();

    // Called by the layer's parts: the form owns what is made with it as owner.
    void Own(TComponent* component);

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyScale(int dpi);
    // The numbered controls first, by number, then the rest as created (components/Forms.cpp).
    static std::vector<TControl*> InTabOrder(std::vector<TControl*> controls);
    void PlaceOnFirstShow();
    void Command(WPARAM wParam, LPARAM lParam);
    void DropFiles(HANDLE drop);
    void MoveFocus(HWND to, bool selectAll);
    std::vector<TControl*> Controls() const;

    HWND handle_ = nullptr;
    TFont fontDescription_;
    HFONT font_ = nullptr;
    HICON bigIcon_ = nullptr, smallIcon_ = nullptr;
    int outerWidth_ = 0, outerHeight_ = 0;
    TScale scale_;
    bool loaded_ = false;
    bool shown_ = false;
    HWND focus_ = nullptr;  // the control that had the focus when the form was last deactivated
    std::function<void(std::vector<std::string>)> dropHandler_;
    std::vector<std::unique_ptr<TComponent>> components_;
};

}  // namespace tabulix
