/*
 * Builds a form's menu bar and its nested items, and runs an item's handler when its command
 * arrives. Each item registers itself in one list shared by the whole program, and its command id
 * is its place there plus kFirstMenuId; the form passes a chosen id to Dispatch, which looks the
 * item up again.
 */
#include "components/Menus.h"

#include <vector>

#include "components/Forms.h"
#include "components/Guard.h"
#include "components/win32/Window.h"

namespace tabulix {

namespace {
// Menu commands' identifiers start well above the dialog manager's and the controls' own.
constexpr UINT kFirstMenuId = 1000;
std::vector<TMenuItem*>& Items() {
    static std::vector<TMenuItem*> items;
    return items;
}

// "&" is a character of the caption, never a mark: the menu shows it as written.
std::wstring Literal(const std::string& caption) {
    std::wstring text;
    // "A&B" becomes "A&&B", which the menu shows as a single "&".
    for (wchar_t c : detail::Wide(caption)) {
        text += c;
        if (c == L'&')
            text += L'&';
    }
    return text;
}
}  // namespace

TMainMenu::TMainMenu(TForm* owner) : owner_(owner), bar_(::CreateMenu()) {
    owner->Own(this);
    ::SetMenu(owner->Handle(), bar_);
}

TMenuItem::TMenuItem(TMainMenu* menu) : TMenuItem(menu->Owner(), menu->Handle()) {}

TMenuItem::TMenuItem(TMenuItem* parentItem) : TMenuItem(parentItem->owner_, parentItem->SubMenu()) {}

// The count before insertion is the new item's position, and the list's size gives its id: the
// third item made gets 1002. Later changes address the item by that position, so items must only
// be appended.
TMenuItem::TMenuItem(TForm* owner, HMENU parent)
    : owner_(owner),
      parent_(parent),
      position_(static_cast<UINT>(::GetMenuItemCount(parent))),
      id_(kFirstMenuId + static_cast<UINT>(Items().size())) {
    Items().push_back(this);
    owner->Own(this);
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STRING;
    item.wID = id_;
    item.dwTypeData = const_cast<wchar_t*>(L"");
    ::InsertMenuItemW(parent_, position_, TRUE, &item);
    ::DrawMenuBar(owner_->Handle());
}

TMenuItem::~TMenuItem() {
    // The slot is emptied, not erased: erasing would shift the items after it away from their ids.
    Items()[id_ - kFirstMenuId] = nullptr;
}

void TMenuItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    std::wstring text = Literal(caption);
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING;
    item.dwTypeData = text.data();
    ::SetMenuItemInfoW(parent_, position_, TRUE, &item);
    ::DrawMenuBar(owner_->Handle());
}

HMENU TMenuItem::SubMenu() {
    // Made when the first child is added, so an item without children stays a plain command.
    if (!subMenu_) {
        subMenu_ = ::CreatePopupMenu();
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_SUBMENU;
        item.hSubMenu = subMenu_;
        ::SetMenuItemInfoW(parent_, position_, TRUE, &item);
    }
    return subMenu_;
}

bool TMenuItem::Dispatch(UINT id) {
    // The lower bound comes first, as the unsigned subtraction would wrap for a smaller id.
    if (id < kFirstMenuId || id - kFirstMenuId >= Items().size())
        return false;
    TMenuItem* item = Items()[id - kFirstMenuId];
    if (!item || !item->OnClick)
        return false;
    CallGuarded(item->OnClick);
    return true;
}

}  // namespace tabulix
