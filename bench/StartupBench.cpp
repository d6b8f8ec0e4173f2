// Start-up time of a window program on the X server of DISPLAY: from exec to the moment its first window
// exists (CreateNotify) and is viewable (MapNotify, inside the frame where a window manager put one),
// seen from a client of its own. Each run starts the program, waits for its window and ends it.
//
//     tabulix-startup-bench RUNS PROGRAM...
//
// Writes "created_ms viewable_ms" per run, one run a line.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Free {
    void operator()(void* p) const { std::free(p); }
};

// The process that owns a window, from _NET_WM_PID; 0 while it is not set.
pid_t OwnerOf(xcb_connection_t* x, xcb_window_t window, xcb_atom_t pidAtom) {
    std::unique_ptr<xcb_get_property_reply_t, Free> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    return static_cast<pid_t>(*static_cast<const uint32_t*>(xcb_get_property_value(reply.get())));
}

// One run: the times to the program's first window created and viewable, or negative when it failed.
std::pair<double, double> Run(xcb_connection_t* x, xcb_window_t root, xcb_atom_t pidAtom, char** argv) {
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        return {-1, -1};
    std::map<xcb_window_t, Clock::time_point> created;
    double viewable = -1;
    while (viewable < 0 && Milliseconds(start, Clock::now()) < 10000) {
        std::unique_ptr<xcb_generic_event_t, Free> event(xcb_poll_for_event(x));
        if (!event) {
            if (xcb_connection_has_error(x))
                break;
            // Waited for with a bound, so that a window that never shows (a window manager that dropped
            // its map request) ends the run instead of the whole benchmark.
            pollfd connection = {xcb_get_file_descriptor(x), POLLIN, 0};
            ::poll(&connection, 1, 100);
            continue;
        }
        const Clock::time_point now = Clock::now();
        switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto* create = reinterpret_cast<xcb_create_notify_event_t*>(event.get());
                if (create->parent != root)
                    break;
                created[create->window] = now;
                // Its own structure events tell when it is viewable, wherever it is reparented to.
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(x, create->window, XCB_CW_EVENT_MASK, &mask);
                xcb_flush(x);
                break;
            }
            case XCB_MAP_NOTIFY: {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event.get());
                if (map->event != map->window || !created.count(map->window) ||
                    OwnerOf(x, map->window, pidAtom) != pid)
                    break;
                std::printf("%.1f %.1f\n", Milliseconds(start, created[map->window]),
                            Milliseconds(start, now));
                viewable = Milliseconds(start, now);
                break;
            }
            default:
                break;
        }
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return {0, viewable};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    const char* name = "_NET_WM_PID";
    std::unique_ptr<xcb_intern_atom_reply_t, Free> atom(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, 11, name), nullptr));
    xcb_flush(x);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int failed = 0;
    for (int run = 0; run < runs; ++run)
        if (Run(x, root, atom->atom, argv + 2).second < 0)
            ++failed;
    xcb_disconnect(x);
    return failed ? 1 : 0;
}
