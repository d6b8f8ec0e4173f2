// The program's window in a palette named by the first argument ("default", "dark", "high-contrast"):
// for looking at the window in the palettes users pick, which the program itself reads nowhere.
#include <QApplication>
#include <string>

#include "components/Application.h"
#include "tests/components/Palettes.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
    tabulix::TApplication application;
    tabulix::Application->Initialize();
    tabulix::Application->SetTitle("TABULIX");
    if (argc > 1)
        QApplication::setPalette(tabulix::test::PaletteNamed(argv[1], QApplication::palette()));
    tabulix::Application->CreateForm(tabulix::Form1);
    tabulix::Application->Run();
    return 0;
}
