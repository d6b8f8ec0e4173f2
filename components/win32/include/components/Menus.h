#pragma once
// Menu bar and items, on Win32 (the window's menu). Items are created under the menu bar or under another
// item, in display order; an item with items under it opens a drop-down, any other item runs OnClick
// when chosen.
//
//     MainMenu1 = new TMainMenu(this);
//     FILE1 = new TMenuItem(MainMenu1); FILE1->SetCaption("FILE");
//     LOAD1 = new TMenuItem(FILE1);     LOAD1->SetCaption("LOAD"); LOAD1->OnClick = [this] { LOAD1Click(); };
//
// Captions are shown as given: an "&" is a literal character, never an accelerator mark.

#include <windows.h>

#include <functional>
#include <string>

#include "components/Controls.h"

namespace tabulix {

class TForm;

class TMainMenu : public TComponent {
  public:
    explicit TMainMenu(TForm* owner);
    HMENU Handle() const { return bar_; }
    TForm* Owner() const { return owner_; }

  private:
    TForm* owner_;
    HMENU bar_;
};

class TMenuItem : public TComponent {
  public:
    explicit TMenuItem(TMainMenu* menu);
    explicit TMenuItem(TMenuItem* parentItem);
    ~TMenuItem() override;

    void SetCaption(const std::string& caption);
    std::string Caption() const { return caption_; }
    // The item's command identifier (WM_COMMAND).
    UINT Id() const { return id_; }

    std::function<void()> OnClick;

    // Runs the OnClick of the item with this identifier, through the guard; false if there is none.
    static bool Dispatch(UINT id);

  private:
    TMenuItem(TForm* owner, HMENU parent);
    HMENU SubMenu();

    TForm* owner_;
    HMENU parent_;
    UINT position_;
    UINT id_;
    HMENU subMenu_ = nullptr;
    std::string caption_;
};

}  // namespace tabulix
