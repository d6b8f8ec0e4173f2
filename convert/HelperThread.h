#pragma once
// Threads of the conversion's own: they take no signals, so that a signal reaches one of the program's
// threads, whose handlers and held signal masks count on it.

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace tabulix {

// Starts body on a new thread with every signal blocked. Throws std::system_error when no thread can
// be started.
template <class Body>
std::thread StartHelperThread(Body&& body) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    // The new thread inherits the mask in force while it is created.
    struct Restore {
        const sigset_t& mask;
        ~Restore() { ::pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};
    return std::thread(std::forward<Body>(body));
}

}  // namespace tabulix
