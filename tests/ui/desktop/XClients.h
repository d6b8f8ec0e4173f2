#pragma once
// What the X server tells of the window manager and of the other clients on a test's screen, asked on a
// connection of the test's own: whether a window manager has taken the screen, whether it manages new
// windows yet, and whether a window of some other program is up (one that would take the focus from the
// program under test).

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/XSession.h"

namespace tabulix::test {

class XClients {
  public:
    XClients() : connection_(xcb_connect(nullptr, nullptr)) {
        if (Connected()) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
            wmState_ = Atom("WM_STATE");
        }
    }
    ~XClients() { xcb_disconnect(connection_); }
    XClients(const XClients&) = delete;
    XClients& operator=(const XClients&) = delete;

    bool Connected() const { return !xcb_connection_has_error(connection_); }

    // Whether some client holds the root window's structure requests: a window manager has taken the
    // screen, also one that announces itself nowhere (twm).
    bool WindowManagerRuns() const {
        const auto attributes = Attributes(root_);
        return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    }

    // Whether the window manager manages a window mapped now: it gives a probe window of this connection
    // its WM_STATE within the bound. A window manager may announce itself before it reads its first map
    // request (fluxbox does, then loads its style).
    bool ManagesANewWindow(std::chrono::milliseconds bound = 30s) const {
        const xcb_window_t probe = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 40, 20, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const char name[] = "window manager probe";
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            sizeof name - 1, name);
        // A place and size of the user's own, so that no window manager asks for them by the pointer (twm
        // does for a window without them).
        std::uint32_t hints[18] = {1 | 2};  // USPosition | USSize, then x, y, width, height
        hints[3] = 40;
        hints[4] = 20;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, probe, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_map_window(connection_, probe);
        xcb_flush(connection_);
        int polls = 0;
        const bool managed = WaitFor(
            [&] {
                if (!Cardinals(probe, wmState_).empty())
                    return true;
                // A map request that comes while the window manager starts may be dropped (openbox drops
                // it): asked again now and then.
                if (++polls % 10 == 0) {
                    xcb_map_window(connection_, probe);
                    xcb_flush(connection_);
                }
                return false;
            },
            bound);
        xcb_destroy_window(connection_, probe);
        xcb_flush(connection_);
        return managed;
    }

    // The name of a window of another program that is up on the screen (a client window in the normal
    // state, viewable, that is not the window manager's own), or "" where there is none.
    std::string OtherProgramsWindow() const {
        const std::vector<std::uint32_t> check = Cardinals(root_, Atom("_NET_SUPPORTING_WM_CHECK"));
        // The window manager's own windows (icewm's task bar is a client window) come from the connection
        // that made its check window: the same resource id base.
        const std::uint32_t mask = xcb_get_setup(connection_)->resource_id_mask;
        const std::uint32_t windowManagerBase = check.empty() ? 0 : check.front() & ~mask;
        for (const xcb_window_t client : ClientWindows(root_, 0)) {
            if (windowManagerBase != 0 && (client & ~mask) == windowManagerBase)
                continue;
            const auto attributes = Attributes(client);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                return Name(client);
        }
        return {};
    }

  private:
    template <class T>
    using Reply = std::unique_ptr<T, decltype(&std::free)>;

    Reply<xcb_get_window_attributes_reply_t> Attributes(xcb_window_t window) const {
        return {xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window),
                                                nullptr),
                &std::free};
    }

    xcb_atom_t Atom(const char* name) const {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // A property of whatever type, up to `words` 32-bit words of it; null where it cannot be read.
    Reply<xcb_get_property_reply_t> Property(xcb_window_t window, xcb_atom_t property,
                                             std::uint32_t words) const {
        return {xcb_get_property_reply(
                    connection_,
                    xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
                    nullptr),
                &std::free};
    }

    // A property's 32-bit values; none where it is not set.
    std::vector<std::uint32_t> Cardinals(xcb_window_t window, xcb_atom_t property) const {
        const auto reply = Property(window, property, 64);
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    std::string Name(xcb_window_t window) const {
        const auto reply = Property(window, XCB_ATOM_WM_NAME, 256);
        if (!reply || reply->format != 8)
            return "a window without a name";
        return {static_cast<const char*>(xcb_get_property_value(reply.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
    }

    // The client windows in the normal state (WM_STATE 1) at or below window, a few levels deep: a window
    // manager puts each client into a frame or two of its own.
    std::vector<xcb_window_t> ClientWindows(xcb_window_t window, int depth) const {
        const std::vector<std::uint32_t> state = Cardinals(window, wmState_);
        if (!state.empty())
            return state.front() == 1 ? std::vector<xcb_window_t>{window} : std::vector<xcb_window_t>{};
        std::vector<xcb_window_t> clients;
        if (depth == 4)
            return clients;
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr), &std::free);
        if (!tree)
            return clients;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            for (const xcb_window_t client : ClientWindows(children[i], depth + 1))
                clients.push_back(client);
        return clients;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t wmState_ = XCB_ATOM_NONE;
};

}  // namespace tabulix::test
