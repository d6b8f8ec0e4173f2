#pragma once
// The application object, on Win32. Program entry:
//
//     int main() {
//         tabulix::TApplication app;            // sets the program-wide Application
//         Application->Initialize();
//         Application->SetTitle("TABULIX");
//         Application->CreateForm(Form1);       // TForm1* Form1: description, Loaded(), OnCreate
//         Application->Run();                   // shows the main form, runs until Terminate()
//     }
//
// It reads nothing from the command line. Run() shows the main form as the program was asked to start
// (STARTUPINFO's show request): maximized when asked so, minimized without activation when asked so (a
// shortcut set to run minimized), normally otherwise. Exceptions that leave a handler are shown by
// HandleException in the error box (components/ErrorBox.h). At log-off and shut-down the program agrees
// at once and ends with the session.

#include <exception>
#include <string>
#include <vector>

#include "components/Forms.h"

namespace tabulix {

class TApplication {
  public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Loads the common controls.
    void Initialize();

    // Captions the error and message boxes.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }
    // The program's identity to the shell (its AppUserModelID), by which the taskbar groups its windows.
    void SetDesktopEntry(const std::string& id);

    // Creates a form of type T, applies its description, runs its OnCreate; the first form created
    // becomes the main form. The application owns it.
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
    // Handles the messages waiting, then returns.
    void ProcessMessages();

    // The ShowWindow command for the main form's first show, from the show request the program was
    // started with.
    static int FirstShowCommand(int requested);

    // Shows the exception's message in the error box.
    void HandleException(const std::exception& error);
    void ShowException(const std::string& message);

  private:
    void Adopt(TForm* form);
    bool Dispatch(MSG& message);

    std::string title_;
    TForm* mainForm_ = nullptr;
    std::vector<TForm*> forms_;
    bool terminated_ = false;
};

// The program-wide application object, set while a TApplication exists.
extern TApplication* Application;

}  // namespace tabulix
