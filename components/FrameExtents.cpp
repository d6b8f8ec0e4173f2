/*
 * Finds out how thick a window's frame will be before the window is shown. Under X it sends the
 * window manager a request over Qt's own connection, then polls a property of the window until the
 * answer is there or the time is up; elsewhere it takes the margins Qt reports. The request goes
 * out only if the window manager lists it as supported, so one that does not costs no wait. The
 * calling thread is blocked meanwhile.
 */
#include "components/FrameExtents.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace tabulix::detail {

namespace {

using namespace std::chrono_literals;

// How long a window manager that says it estimates frames gets to answer; it answers at once unless the
// machine is very busy, and one that never answers only delays the first show by this much.
constexpr auto kAnswerBound = 500ms;

// xcb hands out replies allocated with malloc, so they must be released with free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE stands for a failed
// request here.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The length counts units of 32 bits, not bytes: 4 asks for at most 16 bytes. A property that is
// not set still gives a reply, with format 0, so callers must test the format and not just the
// pointer.
ReplyPtr<xcb_get_property_reply_t> Property(xcb_connection_t* connection, xcb_window_t window,
                                            xcb_atom_t property, xcb_atom_t type, uint32_t length) {
    return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, length), nullptr));
}

// Whether the running window manager lists the frame estimate among what it supports.
bool EstimatesFrames(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request) {
    const auto supported =
        Property(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!supported || supported->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    // The length comes in bytes and an atom takes four of them: 40 bytes are 10 atoms.
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == request)
            return true;
    return false;
}

// _NET_FRAME_EXTENTS of the window (left, right, top, bottom), once the window manager has set it.
std::optional<QMargins> Extents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents) {
    const auto reply = Property(connection, window, extents, XCB_ATOM_CARDINAL, 4);
    // Nothing here means "not answered yet", which the polling loop must tell apart from a frame
    // of zero width.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The property holds left, right, top, bottom, while QMargins takes left, top, right, bottom.
    // Values 4, 5, 24, 6 become QMargins(4, 24, 5, 6).
    return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]), static_cast<int>(value[1]),
                    static_cast<int>(value[3]));
}

QMargins AskTheWindowManager(xcb_connection_t* connection, xcb_window_t window) {
    // Fetched for the root window of the window's screen: the list of supported features is read
    // from it and the request is sent to it.
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return {};
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
        !EstimatesFrames(connection, geometry->root, request))
        return {};

    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    const auto until = std::chrono::steady_clock::now() + kAnswerBound;
    for (;;) {
        // Read before the deadline is tested, so the property is looked at once more after the
        // last sleep, and one that is already set is taken without waiting.
        if (const auto margins = Extents(connection, window, extents))
            return *margins;
        if (std::chrono::steady_clock::now() >= until)
            return {};
        std::this_thread::sleep_for(2ms);
    }
}

}  // namespace

QMargins FrameBeforeMapping(QWidget& window) {
    // Must come first: winId() creates the native window that the request names and that
    // windowHandle() below relies on.
    const WId id = window.winId();
    // Null when Qt runs on a platform other than X11, which leads to the margins below.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* connection = x11->connection())
            return AskTheWindowManager(connection, static_cast<xcb_window_t>(id));
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

}  // namespace tabulix::detail
