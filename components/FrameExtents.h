#pragma once
// Internal: the window manager's frame around a top-level window that is about to be mapped.

#include <QMargins>

class QWidget;

namespace tabulix::detail {

// The frame the window will get, asked before it is mapped so that it can be sized and placed once, by
// its outer size, before anyone sees it. Under X the window manager is asked for its estimate
// (_NET_REQUEST_FRAME_EXTENTS) and the answer awaited for a short while; elsewhere the platform's own
// margins. Null where no window manager draws a frame (a bare X server) or none answers in time.
// The window's native handle is created if it has none.
QMargins FrameBeforeMapping(QWidget& window);

}  // namespace tabulix::detail
