#include "components/qt/InputFocus.h"

#include <QWidget>

#include "components/qt/XConnection.h"

namespace tabulix::detail {

void GiveInputFocus(QWidget& window) {
    const auto x = TheXConnection();
    if (!x || !window.internalWinId() || WindowManagerRuns(*x))
        return;
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    const ReplyPtr<xcb_get_window_attributes_reply_t> state(xcb_get_window_attributes_reply(
        x->connection, xcb_get_window_attributes(x->connection, id), nullptr));
    if (!state || state->map_state != XCB_MAP_STATE_VIEWABLE)
        return;  // the X server refuses the focus to a window that cannot be seen
    xcb_set_input_focus(x->connection, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
    xcb_flush(x->connection);
}

}  // namespace tabulix::detail
