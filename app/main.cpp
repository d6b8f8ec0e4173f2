// tabulix: the window program. Reads nothing from its command line.

#include "components/Application.h"
#include "convert/files/SignalCleanup.h"
#include "ui/Unit1.h"

int main() {
    // A session's end (TERM, HUP) still ends the program at once, without the temporary file of a
    // conversion it may be in the middle of.
    tabulix::InstallSignalCleanup();
    tabulix::TApplication application;
    tabulix::Application->Initialize();
    tabulix::Application->SetTitle("TABULIX");
    tabulix::Application->SetDesktopEntry(TABULIX_APP_ID);
    tabulix::Application->CreateForm(tabulix::Form1);
    tabulix::Application->Run();
    return 0;
}
