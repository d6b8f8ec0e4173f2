#pragma once
// Menu bar and items. Items are created under the menu bar or under another item, in display order;
// an item with items under it opens a drop-down, any other item runs OnClick when chosen.
//
//     MainMenu1 = new TMainMenu(this);
//     FILE1 = new TMenuItem(MainMenu1); FILE1->SetCaption("FILE");
//     LOAD1 = new TMenuItem(FILE1);     LOAD1->SetCaption("LOAD"); LOAD1->OnClick = [this] { LOAD1Click(); };
//
// Captions are shown as given: an "&" is a literal character, never an accelerator mark.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

class QAction;
class QMenu;
class QMenuBar;

namespace tabulix {

class TForm;

class TMainMenu : public QObject {
  public:
    explicit TMainMenu(TForm* owner);
    QMenuBar* MenuBar() const { return bar_; }
    // The control that had the focus when the bar last took the keyboard (F10, Alt), or null. A box opened
    // from the bar gives the focus back to it: the bar forgets it once the box takes the focus away.
    QWidget* FocusBeforeBar() const { return focusBeforeBar_; }

  private:
    QMenuBar* bar_;
    QPointer<QWidget> focusBeforeBar_;
};

namespace detail {
// The control that holds the focus for the user: focus itself, unless it is a menu bar that has the
// keyboard; then the control that had the focus before the bar took it, or null.
QWidget* FocusOutsideTheMenu(QWidget* focus);
}  // namespace detail

class TMenuItem : public QObject {
  public:
    explicit TMenuItem(TMainMenu* menu);
    explicit TMenuItem(TMenuItem* parentItem);

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    // The Qt action behind the item (for tests and for triggering it from code).
    QAction* Action() const { return action_; }

    std::function<void()> OnClick;

  private:
    QMenu* SubMenu();
    QAction* action_;
    QMenu* subMenu_ = nullptr;
};

}  // namespace tabulix
