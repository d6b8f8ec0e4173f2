#include "components/qt/FrameExtents.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "components/qt/XConnection.h"

namespace tabulix::detail {

namespace {

using namespace std::chrono_literals;

// How long a window manager that says it estimates frames gets to answer before the window is mapped.
// Those that answer do so within 2 ms here; one that lists the request but never answers (fluxbox) would
// delay every window by the whole bound. A late answer is not lost: the window is placed again in the
// frame it got (PlaceAgainInItsFrame).
constexpr auto kAnswerBound = 5ms;

// _NET_FRAME_EXTENTS of the window (left, right, top, bottom), once the window manager has set it.
std::optional<QMargins> Extents(const XConnection& x, xcb_window_t window, xcb_atom_t extents) {
    const auto reply = Property(x, window, extents, XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(static_cast<int>(value[0]), static_cast<int>(value[2]), static_cast<int>(value[1]),
                    static_cast<int>(value[3]));
}

// Asks the window manager for its estimate and awaits the answer until kAnswerBound; null where it takes
// no such request or does not answer in time.
QMargins AskTheWindowManager(const XConnection& x, xcb_window_t window) {
    const xcb_atom_t request = Atom(x, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(x, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !Supported(x, request))
        return {};

    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(x.connection, 0, x.root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x.connection);

    const auto until = std::chrono::steady_clock::now() + kAnswerBound;
    for (;;) {
        if (const auto margins = Extents(x, window, extents))
            return *margins;
        if (std::chrono::steady_clock::now() >= until)
            return {};
        std::this_thread::sleep_for(500us);
    }
}

template <class Reply>
ReplyPtr<Reply> Take(Reply* reply) {
    return ReplyPtr<Reply>(reply);
}

// The frame as the window manager built it: the window's place and size in the outermost window around
// it below the root, that window's border included. Nothing while the window is not in a frame.
std::optional<QMargins> FrameAround(const XConnection& x, xcb_window_t window) {
    xcb_window_t frame = window;
    for (xcb_window_t current = window;;) {
        const auto tree =
            Take(xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, current), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == x.root || tree->parent == XCB_WINDOW_NONE)
            break;
        frame = current = tree->parent;
    }
    if (frame == window)
        return std::nullopt;
    const auto outer =
        Take(xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, frame), nullptr));
    const auto inner =
        Take(xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, window), nullptr));
    const auto at = Take(xcb_translate_coordinates_reply(
        x.connection, xcb_translate_coordinates(x.connection, window, frame, 0, 0), nullptr));
    if (!outer || !inner || !at)
        return std::nullopt;
    const int border = outer->border_width;
    const int left = border + at->dst_x, top = border + at->dst_y;
    return QMargins(left, top, outer->width + 2 * border - left - inner->width,
                    outer->height + 2 * border - top - inner->height);
}

// The windows placed before mapping whose frame is still to be seen, and the events that may show it.
class FrameWatch : public QAbstractNativeEventFilter {
  public:
    static FrameWatch& Instance() {
        static FrameWatch* watch = [] {
            auto* made = new FrameWatch;  // lives as long as the application: filters cannot be taken out
            QCoreApplication::instance()->installNativeEventFilter(made);  // after it has gone
            return made;
        }();
        return *watch;
    }

    void Add(QWidget& window, xcb_window_t id, QMargins assumed, std::function<void(QMargins)> place) {
        watched_[id] = Watched{&window, assumed, std::move(place), false};
        QObject::connect(&window, &QObject::destroyed, [this, id] { watched_.erase(id); });
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (watched_.empty() || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t window = XCB_WINDOW_NONE;
        switch (event->response_type & 0x7f) {
            case XCB_REPARENT_NOTIFY:
                window = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window;
                break;
            case XCB_MAP_NOTIFY:
                window = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
                break;
            case XCB_PROPERTY_NOTIFY:  // _NET_FRAME_EXTENTS among others: Check reads it
                window = reinterpret_cast<const xcb_property_notify_event_t*>(event)->window;
                break;
            default:
                return false;
        }
        // Looked at once Qt has taken the event in: no requests from inside its event reading.
        if (const auto it = watched_.find(window); it != watched_.end() && !it->second.checkQueued) {
            it->second.checkQueued = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this, window] { Check(window); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    struct Watched {
        QPointer<QWidget> window;
        QMargins assumed;
        std::function<void(QMargins)> place;
        bool checkQueued;
    };

    void Check(xcb_window_t id) {
        const auto it = watched_.find(id);
        if (it == watched_.end())
            return;
        it->second.checkQueued = false;
        const auto x = TheXConnection();
        if (!x || !it->second.window) {
            watched_.erase(it);
            return;
        }
        const auto state = Take(xcb_get_window_attributes_reply(
            x->connection, xcb_get_window_attributes(x->connection, id), nullptr));
        if (!state || state->map_state != XCB_MAP_STATE_VIEWABLE)
            return;  // not in its frame yet
        const xcb_atom_t extents = Atom(*x, "_NET_FRAME_EXTENTS");
        std::optional<QMargins> frame = Extents(*x, id, extents);
        // The frame window of a window manager that sets the extents may hold invisible borders or shadows.
        if (!frame && Supported(*x, extents))
            return;
        if (!frame && !(frame = FrameAround(*x, id)))
            return;
        const Watched watched = std::move(it->second);
        watched_.erase(it);
        if (*frame != watched.assumed)
            watched.place(*frame);
    }

    std::map<xcb_window_t, Watched> watched_;
};

}  // namespace

QMargins FrameBeforeMapping(QWidget& window) {
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (const auto x = TheXConnection())
        return AskTheWindowManager(*x, id);
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

void PlaceAgainInItsFrame(QWidget& window, QMargins assumed, std::function<void(QMargins frame)> place) {
    if (const auto x = TheXConnection()) {
        if (WindowManagerRuns(*x))
            FrameWatch::Instance().Add(window, static_cast<xcb_window_t>(window.winId()), assumed,
                                       std::move(place));
        return;
    }
    // Elsewhere the platform knows the frame once the window is visible: a decoration the client draws
    // itself (Wayland) is made as the window is shown.
    QMetaObject::invokeMethod(
        &window,
        [&window, assumed, place = std::move(place)] {
            if (const QWindow* handle = window.windowHandle())
                if (const QMargins frame = handle->frameMargins(); frame != assumed)
                    place(frame);
        },
        Qt::QueuedConnection);
}

}  // namespace tabulix::detail
