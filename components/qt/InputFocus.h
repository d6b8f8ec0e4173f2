#pragma once
// Internal: the keyboard focus for a window the layer activates, where no window manager gives it.

class QWidget;

namespace tabulix::detail {

// Under X with no window manager running, nobody gives a window the input focus, and Qt's own request
// carries the time of the last event it saw: once a box that had the focus has gone (the focus going
// back to the root later than that), the X server ignores it. There the mapped window is given the input
// focus as of now. Nothing where a window manager runs or on other window systems.
void GiveInputFocus(QWidget& window);

}  // namespace tabulix::detail
