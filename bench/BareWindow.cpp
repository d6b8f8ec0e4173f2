// The reference for the start-up bench: a bare Qt window of the program's size, nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(208, 113);
    window.show();
    return application.exec();
}
