// tabulix: the window program. Reads nothing from its command line.

#include "components/Application.h"
#include "ui/Unit1.h"

int main() {
    tabulix::TApplication application;
    tabulix::Application->Initialize();
    tabulix::Application->SetTitle("TABULIX");
    tabulix::Application->SetDesktopEntry(TABULIX_APP_ID);
    tabulix::Application->CreateForm(tabulix::Form1);
    tabulix::Application->Run();
    return 0;
}
