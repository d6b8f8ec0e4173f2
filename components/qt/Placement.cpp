/*
 * Turns a window's outer size and frame into the rectangle of its client area, first with the
 * frame known before mapping, then again if the window turns out to have another.
 */
#include "components/qt/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "components/Rules.h"
#include "components/qt/FrameExtents.h"

namespace tabulix::detail {

namespace {

void Place(QWidget& window, int verticalDivisor, QSize outer, QMargins frame) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QSize client = window.size();
    // An outer size of 400x300 with a frame of 4 left, 4 right, 24 top and 4 bottom leaves a
    // client of 392x272; a frame larger than the outer size still leaves 1 pixel.
    if (outer.isValid())
        client = QSize(std::max(1, outer.width() - frame.left() - frame.right()),
                       std::max(1, outer.height() - frame.top() - frame.bottom()));
    else
        outer = client.grownBy(frame);
    const QRect area = screen->geometry();
    const rules::ScreenPlace place =
        rules::PlaceOnScreen(area.width(), area.height(), outer.width(), outer.height(), verticalDivisor);
    // The client area's place: the window's position does not count the frame (see the header).
    window.setGeometry(
        QRect(area.topLeft() + QPoint(place.left + frame.left(), place.top + frame.top()), client));
}

}  // namespace

void PlaceOnScreen(QWidget& window, int verticalDivisor, QSize outer) {
    const QMargins frame = FrameBeforeMapping(window);
    Place(window, verticalDivisor, outer, frame);
    // An invalid outer size is passed on as it is, so the second pass keeps the client size.
    PlaceAgainInItsFrame(window, frame, [&window, verticalDivisor, outer](QMargins real) {
        Place(window, verticalDivisor, outer, real);
    });
}

}  // namespace tabulix::detail
