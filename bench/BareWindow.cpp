// The references for the start-up bench: a bare Qt window of the program's size and place, nothing in it
// (placed, so that no window manager asks where to put it); with "text" as its argument, one line of
// text in it, which is what makes Qt load the fonts.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
    const bool text = argc > 1 && std::strcmp(argv[1], "text") == 0;
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    if (text)
        new QLabel(QStringLiteral("TABULIX"), &window);
    window.setGeometry(408, 327, 208, 113);
    window.show();
    return application.exec();
}
