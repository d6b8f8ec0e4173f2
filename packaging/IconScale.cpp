// Scales the window's pixel-art icon to one size of the desktop's icon theme at build time. Only whole
// factors, with no smoothing: every source pixel becomes a square block of its own colour.

#include <QImage>
#include <QString>

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: %s SOURCE SIZE OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    int size = 0;
    try {
        size = std::stoi(argv[2]);
    } catch (const std::exception&) {
    }
    if (source.width() != source.height() || size <= 0 || size % source.width() != 0) {
        std::fprintf(stderr, "%s: %s is %dx%d, which does not scale to %s by a whole factor\n", argv[0],
                     argv[1], source.width(), source.height(), argv[2]);
        return 1;
    }
    const QImage scaled = source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!scaled.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
