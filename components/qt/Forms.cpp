#include "components/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <cmath>
#include <cstdlib>

#include "components/Application.h"
#include "components/DropAddresses.h"
#include "components/Guard.h"
#include "components/Rules.h"
#include "components/qt/InputFocus.h"
#include "components/qt/Placement.h"

namespace tabulix {

namespace {

// The local file paths of a drop, in its order; an address that names no local file is passed over.
std::vector<std::string> LocalPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        const QByteArray address = url.toEncoded();  // escapes kept: they decode to the exact bytes
        if (auto path = DroppedFilePath(std::string_view(address.constData(), address.size())))
            paths.push_back(std::move(*path));
    }
    return paths;
}

// Accepts a drag or drop of local files as a copy, whatever the source proposes (Shift proposes a move):
// a source told "moved" may delete the original. A source that offers no copy at all is refused rather
// than answered with an action it did not offer. Returns the paths; none when refused.
std::vector<std::string> TakeAsCopy(QDropEvent* event) {
    if (!(event->possibleActions() & Qt::CopyAction))
        return {};
    std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (!paths.empty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    return paths;
}

}  // namespace

TForm::TForm(QWidget* parent) : QMainWindow(parent) {
    // Made here, not in the initialiser list: adding a child sends this form events, which read members.
    client_ = new QWidget(this);
    setCentralWidget(client_);
    SetFont(font_);
}

TForm::~TForm() = default;

void TForm::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

std::string TForm::Caption() const {
    return windowTitle().toStdString();
}

void TForm::SetSize(int width, int height) {
    outerWidth_ = width;
    outerHeight_ = height;
    resize(width, height);  // the frame is taken off at the first show
}

void TForm::SetFont(const TFont& font) {
    font_ = font;
    setFont(MakeQFont(font_, std::abs(font_.Height)));
    if (loaded_) {
        loaded_ = false;
        Loaded();
    }
}

void TForm::SetIcon(const QIcon& icon) {
    setWindowIcon(icon);
}

void TForm::SetIcon(const char* const* xpm) {
    setWindowIcon(QIcon(QPixmap(xpm)));
}

void TForm::AcceptDroppedFiles(std::function<void(std::vector<std::string>)> handler) {
    dropHandler_ = std::move(handler);
    setAcceptDrops(true);
}

void TForm::Loaded() {
    if (loaded_)
        return;
    loaded_ = true;

    // The form font follows the screen's pixels per inch; everything else follows the font it got.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : kDesignDpi;
    const QFont font = MakeQFont(font_, FontPixelHeight(font_, dpi));
    setFont(font);
    // The character height of the resolved font (its em in pixels). Its ascent plus descent would not do:
    // IPAPGothic's is 1.075 em where the named font's is 1 em, which would stretch the design at 96 dpi.
    scale_ = ScaleForCharHeight(QFontInfo(font).pixelSize());

    std::vector<TControl*> controls;
    for (QObject* child : client_->children())
        if (auto* control = dynamic_cast<TControl*>(child))
            controls.push_back(control);
    for (TControl* control : controls)
        control->Loaded(scale_);

    // Tab order: the numbered controls first, by number, then the rest as created.
    std::vector<QWidget*> chain;
    for (TControl* control : InTabOrder(controls)) {
        auto* widget = dynamic_cast<QWidget*>(control);
        if (widget && (widget->focusPolicy() & Qt::TabFocus))
            chain.push_back(widget);
    }
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    if (!chain.empty())
        chain.front()->setFocus(Qt::OtherFocusReason);
}

void TForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        if (!loaded_)
            Loaded();
        PlaceOnFirstShow();
        // Where no window manager gives it the focus, the window takes it once mapped, so that its keys
        // (F10 among them) work from the start.
        QMetaObject::invokeMethod(
            this, [this] { detail::GiveInputFocus(*this); }, Qt::QueuedConnection);
    }
}

void TForm::PlaceOnFirstShow() {
    // Sized and placed once, before the window is mapped and so before anyone can touch it.
    detail::PlaceOnScreen(*this, rules::kFormDivisor,
                          outerWidth_ > 0 && outerHeight_ > 0 ? QSize(outerWidth_, outerHeight_) : QSize());
}

void TForm::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);  // the same test: is there a local file to take?
}

void TForm::dragMoveEvent(QDragMoveEvent* event) {
    if (!dropHandler_ || TakeAsCopy(event).empty())
        event->ignore();
}

void TForm::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = dropHandler_ ? TakeAsCopy(event) : std::vector<std::string>();
    if (paths.empty()) {
        event->ignore();
        return;
    }
    // The handler may run a whole conversion with modal prompts: not inside the drop's delivery.
    QMetaObject::invokeMethod(
        this,
        [handler = dropHandler_, paths = std::move(paths)]() mutable {
            CallGuarded([&] { handler(std::move(paths)); });
        },
        Qt::QueuedConnection);
}

}  // namespace tabulix
