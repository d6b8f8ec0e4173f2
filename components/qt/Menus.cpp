#include "components/Menus.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOptionMenuItem>

#include "components/Forms.h"
#include "components/Guard.h"

namespace tabulix {

namespace {
// "&" in a caption is shown, never taken as an accelerator mark.
QString LiteralText(const std::string& caption) {
    return QString::fromStdString(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QMenuBar* BarOf(QObject* object) {
    for (; object; object = object->parent())
        if (auto* menu = dynamic_cast<TMainMenu*>(object))
            return menu->MenuBar();
    return nullptr;
}
}  // namespace

namespace detail {
QWidget* FocusOutsideTheMenu(QWidget* focus) {
    auto* bar = qobject_cast<QMenuBar*>(focus);
    if (!bar)
        return focus;
    for (QObject* child : bar->window()->children())
        if (auto* menu = dynamic_cast<TMainMenu*>(child); menu && menu->MenuBar() == bar)
            return menu->FocusBeforeBar();
    return nullptr;
}
}  // namespace detail

namespace {
// Qt's styles draw a menu bar's selected title highlighted only while its drop-down is open; a bar
// entered by keys (F10, Alt) has a selected title and none open. This one is drawn as the open one is.
class MenuBarStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuBarItem && (option->state & State_Selected) &&
            !(option->state & State_Sunken)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem selected(*item);
                selected.state |= State_Sunken;
                QProxyStyle::drawControl(element, &selected, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};
}  // namespace

TMainMenu::TMainMenu(TForm* owner) : QObject(owner), bar_(owner->menuBar()) {
    bar_->setNativeMenuBar(false);
    auto* style = new MenuBarStyle();
    style->setParent(bar_);
    bar_->setStyle(style);
    // The menu bar keeps the system's menu font instead of the form's.
    QFont font = QApplication::font(bar_);
    font.setResolveMask(QFont::AllPropertiesResolved);
    bar_->setFont(font);
    // F10 reaches the menu bar as a lone Alt does. The menu bar takes Alt through its event filter on the
    // window (the Alt press announced as a shortcut, then its release), so F10 plays that pair to it. A key
    // event for Alt itself reports the Alt modifier as toggled, hence none is given.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), owner);
    connect(f10, &QShortcut::activated, bar_, [owner] {
        QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(owner, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(owner, &release);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == bar_ && old && old != bar_ && old->window() == bar_->window())
            focusBeforeBar_ = old;
    });
}

TMenuItem::TMenuItem(TMainMenu* menu) : QObject(menu), action_(new QAction(this)) {
    menu->MenuBar()->addAction(action_);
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
    if (subMenu_)
        subMenu_->setTitle(action_->text());
}

std::string TMenuItem::Caption() const {
    return action_->text().replace(QStringLiteral("&&"), "&").toStdString();
}

QMenu* TMenuItem::SubMenu() {
    if (!subMenu_) {
        subMenu_ = new QMenu(action_->text(), BarOf(this));
        action_->setMenu(subMenu_);
    }
    return subMenu_;
}

}  // namespace tabulix
