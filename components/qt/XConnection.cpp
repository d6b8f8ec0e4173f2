/*
 * Queries the X server about its window manager over the connection Qt already holds.
 * TheXConnection() yields the connection and root window the other functions take, so callers
 * begin there. Those functions block until the server replies, and a failed request comes back as
 * null, XCB_ATOM_NONE or false.
 */
#include "components/qt/XConnection.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <cstring>

namespace tabulix::detail {

std::optional<XConnection> TheXConnection() {
    // The connection stays Qt's: callers must not disconnect it.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    return XConnection{connection, screen->root};
}

xcb_atom_t Atom(const XConnection& x, const char* name) {
    // The 0 lets the server create a missing atom, so XCB_ATOM_NONE here means the request failed.
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        x.connection, xcb_intern_atom(x.connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

ReplyPtr<xcb_get_property_reply_t> Property(const XConnection& x, xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type, uint32_t length) {
    return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(
        x.connection, xcb_get_property(x.connection, 0, window, property, type, 0, length), nullptr));
}

bool Supported(const XConnection& x, xcb_atom_t atom) {
    if (atom == XCB_ATOM_NONE)
        return false;
    // Two round trips per call; the length counts 32-bit units, so at most 4096 atoms are read.
    const auto supported = Property(x, x.root, Atom(x, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    // An absent property still gets a reply, but with format 0.
    if (!supported || supported->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    // The length is in bytes: 40 bytes hold 10 atoms.
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == atom)
            return true;
    return false;
}

bool WindowManagerRuns(const XConnection& x) {
    // Only one client at a time may select SubstructureRedirect on the root: the window manager.
    const ReplyPtr<xcb_get_window_attributes_reply_t> root(xcb_get_window_attributes_reply(
        x.connection, xcb_get_window_attributes(x.connection, x.root), nullptr));
    // all_event_masks combines every client's selection, not just this connection's.
    return root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

}  // namespace tabulix::detail
