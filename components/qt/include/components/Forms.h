#pragma once
// The form: a top-level window with an optional menu bar and controls placed in design units.
//
// A form class derives from TForm and writes its whole window description in its constructor:
//
//     TForm1::TForm1() {
//         SetCaption("TABULIX");
//         SetSize(208, 113);                      // outer size, frame included
//         SetFont({"ＭＳ Ｐゴシック", -12, TFontCharset::ShiftJis});
//         SetIcon(QPixmap(tabulix_xpm));
//         MainMenu1 = new TMainMenu(this);
//         ...
//         OnCreate = [this] { FormCreate(); };
//     }
//
// Application->CreateForm<TForm1>() then calls Loaded(), which applies the scaling (the form font's
// height by the screen's pixels per inch over 96, then positions, sizes and the controls' own fonts by
// the measured height of "0" in the form font over 12; the outer size is kept), and then runs OnCreate.
// A form built without CreateForm must call Loaded() itself before it is shown.
//
// On first show, before its window is mapped, the form takes its outer size (frame included, where the
// window system tells the frame in advance) and is centred by it on the primary screen, never above or
// left of 0; it is not re-centred later.
// Closing the main form ends the application.

#include <QIcon>
#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "components/Controls.h"

namespace tabulix {

class TMainMenu;

class TForm : public QMainWindow {
  public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    // Outer size in pixels, frame included; kept by the scaling.
    void SetSize(int width, int height);
    // The form font (design units); the controls without an own font use it.
    void SetFont(const TFont& font);
    void SetIcon(const QIcon& icon);
    // An XPM image given as its C source array.
    void SetIcon(const char* const* xpm);

    // Registers the form as a target for files dropped from the desktop. handler receives the local
    // paths of a drop in the order given, as exact bytes; non-file drops are ignored. It runs after the
    // drop event has finished, through the guard. Calling again replaces the handler.
    void AcceptDroppedFiles(std::function<void(std::vector<std::string> paths)> handler);

    // Applies the description: scaling, tab order, first focus; ends the loading state. Idempotent.
    void Loaded();
    bool IsLoaded() const { return loaded_; }
    // The factor applied by Loaded(): the measured height of "0" in the form font over 12.
    const TScale& Scale() const { return scale_; }

    // The area below the menu bar in which the controls lie.
    QWidget* ClientArea() const { return client_; }

    std::function<void()> OnCreate;

    // Runs OnCreate through the guard; called by TApplication::CreateForm.
    void DoCreate();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    friend class TMainMenu;
    // The numbered controls first, by number, then the rest as created (components/Forms.cpp).
    static std::vector<TControl*> InTabOrder(std::vector<TControl*> controls);
    void PlaceOnFirstShow();

    QWidget* client_ = nullptr;
    TFont font_;
    int outerWidth_ = 0, outerHeight_ = 0;
    TScale scale_;
    bool loaded_ = false;
    bool shown_ = false;
    std::function<void(std::vector<std::string>)> dropHandler_;
};

}  // namespace tabulix
