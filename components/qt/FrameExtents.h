#pragma once
// Internal: the window manager's frame around a top-level window that is about to be mapped.

#include <QMargins>
#include <functional>

class QWidget;

namespace tabulix::detail {

// The frame the window will get, asked before it is mapped so that it can be sized and placed once, by
// its outer size, before anyone sees it. Under X the window manager is asked for its estimate
// (_NET_REQUEST_FRAME_EXTENTS) and the answer awaited for a few milliseconds only; elsewhere the
// platform's own margins. Null where no window manager draws a frame (a bare X server) or none answers
// in time. The window's native handle is created if it has none.
QMargins FrameBeforeMapping(QWidget& window);

// For a window placed with the frame `assumed`, about to be mapped: a window manager that does not tell
// the frame in advance (or tells it otherwise than it draws it) still puts the window into its frame as
// it maps it. Then `place` is called once with the frame the window got: from _NET_FRAME_EXTENTS where
// the window manager sets it, else from the frame window around it. That is before the window can be
// seen, let alone moved; it is never called later. Elsewhere, once with the platform's margins as soon as
// the window is shown (a decoration the client draws itself, as on Wayland, is made then). Not at all
// where the frame is as assumed or where no window manager runs.
void PlaceAgainInItsFrame(QWidget& window, QMargins assumed, std::function<void(QMargins frame)> place);

}  // namespace tabulix::detail
