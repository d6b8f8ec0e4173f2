// A second X client for the real drag-and-drop check: a small window at the screen's top-left corner that
// starts dragging the files named on its command line as soon as a mouse button is pressed on it.

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget {
  public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle("drag-source");
        setGeometry(0, 0, 120, 120);
    }

  protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drag ended: %d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

  private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls.push_back(QUrl::fromLocalFile(QFile::decodeName(argv[i])));
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    DragSource source(urls);
    source.show();
    return app.exec();
}
