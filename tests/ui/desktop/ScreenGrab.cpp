// Saves a picture of part of the X screen, window managers' frames included: FILE X Y WIDTH HEIGHT.
// With Qt's own grab, since ImageMagick on the machine changes fluxbox's start (it then finds a wallpaper
// setter and says in a window of its own that no wallpaper was recorded).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    const QPixmap picture =
        screen->grabWindow(0, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    return picture.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
