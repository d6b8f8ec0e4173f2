#pragma once
// The application object. Program entry:
//
//     int main() {
//         tabulix::TApplication app;            // sets the program-wide Application
//         Application->Initialize();
//         Application->SetTitle("TABULIX");
//         Application->CreateForm(Form1);       // TForm1* Form1: description, Loaded(), OnCreate
//         Application->Run();                   // shows the main form, runs until Terminate()
//     }
//
// It reads nothing from the command line and gives Qt none of the program's arguments either.
// Qt's own texts follow the user's locale (qtbase translations); the program's own texts never change.
// Exceptions that leave a handler are shown by HandleException in the error box (components/ErrorBox.h);
// anything that still throws inside the event loop is caught in QApplication::notify and shown the same
// way once control is back in the loop.

#include <QApplication>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace tabulix {

class TForm;

class TApplication {
  public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize() {}

    // Captions the error and message boxes.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }
    // The name of the program's desktop entry without ".desktop", by which the desktop matches its
    // windows to the entry's name and icon.
    void SetDesktopEntry(const std::string& id);

    // Creates a form of type T (a TForm: include its header), applies its description, runs its OnCreate;
    // the first form created becomes the main form. The application owns it.
    template <class T>
    T* CreateForm() {
        auto* form = new T();
        Adopt(form);
        return form;
    }
    template <class T>
    void CreateForm(T*& reference) {
        reference = CreateForm<T>();
    }

    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the event loop until Terminate(); returns at once if already terminated.
    void Run();
    // Ends the event loop (or makes Run() return at once if it has not started).
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Shows the exception's message in the error box.
    void HandleException(const std::exception& error);
    void ShowException(const std::string& message);

    QApplication* QtApplication() const { return qt_.get(); }

  private:
    void Adopt(TForm* form);

    std::unique_ptr<QApplication> qt_;
    std::string title_;
    TForm* mainForm_ = nullptr;
    std::vector<TForm*> forms_;
    bool terminated_ = false;
};

// The program-wide application object, set while a TApplication exists.
extern TApplication* Application;

}  // namespace tabulix
