/*
 * Builds a form's menu from Qt's menu bar, actions and menus. An item owns one action, which its
 * constructor adds to the bar or to the parent item's submenu, so parents must be made before
 * their children. A click runs OnClick through CallGuarded.
 */
#include "components/Menus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "components/Forms.h"
#include "components/Guard.h"

namespace tabulix {

namespace {
// "&" in a caption is shown, never taken as an accelerator mark.
QString LiteralText(const std::string& caption) {
    // "A&B" is stored as "A&&B", which Qt draws as "A&B"; Caption() turns it back.
    return QString::fromStdString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Works from any depth, as an item's QObject parent is either the main menu or the item above it.
QMenuBar* BarOf(QObject* object) {
    for (; object; object = object->parent())
        if (auto* menu = dynamic_cast<TMainMenu*>(object))
            return menu->MenuBar();
    return nullptr;
}
}  // namespace

TMainMenu::TMainMenu(TForm* owner) : QObject(owner), bar_(owner->menuBar()) {
    bar_->setNativeMenuBar(false);
    // The menu bar keeps the system's menu font instead of the form's.
    QFont font = QApplication::font(bar_);
    // Marks all the font's attributes as set, so that none is inherited from the form.
    font.setResolveMask(QFont::AllPropertiesResolved);
    bar_->setFont(font);
}

TMenuItem::TMenuItem(TMainMenu* menu) : QObject(menu), action_(new QAction(this)) {
    menu->MenuBar()->addAction(action_);
    // OnClick is read at the click, so it may be set or changed after construction.
    connect(action_, &QAction::triggered, this, [this] {
        if (OnClick)
            CallGuarded(OnClick);
    });
}

TMenuItem::TMenuItem(TMenuItem* parentItem) : QObject(parentItem), action_(new QAction(this)) {
    parentItem->SubMenu()->addAction(action_);
    connect(action_, &QAction::triggered, this, [this] {
        if (OnClick)
            CallGuarded(OnClick);
    });
}

void TMenuItem::SetCaption(const std::string& caption) {
    action_->setText(LiteralText(caption));
    // The submenu copied the caption when it was made, so a later change must be passed on.
    if (subMenu_)
        subMenu_->setTitle(action_->text());
}

std::string TMenuItem::Caption() const {
    return action_->text().replace(QStringLiteral("&&"), "&").toStdString();
}

// Made on first use, so an item without children stays a plain command.
QMenu* TMenuItem::SubMenu() {
    if (!subMenu_) {
        subMenu_ = new QMenu(action_->text(), BarOf(this));
        action_->setMenu(subMenu_);
    }
    return subMenu_;
}

}  // namespace tabulix
