#pragma once
// Internal: the X connection Qt itself uses, and the few requests the layer makes on it (X only).

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace tabulix::detail {

struct XConnection {
    xcb_connection_t* connection;
    xcb_window_t root;
};

// The application's connection to the X server, or nothing when it runs on another window system.
std::optional<XConnection> TheXConnection();

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t Atom(const XConnection& x, const char* name);
ReplyPtr<xcb_get_property_reply_t> Property(const XConnection& x, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type, uint32_t length);
// Whether the running window manager lists this atom in _NET_SUPPORTED.
bool Supported(const XConnection& x, xcb_atom_t atom);
// Whether a window manager runs: some client redirects the root window's structure requests.
bool WindowManagerRuns(const XConnection& x);

}  // namespace tabulix::detail
