#pragma once
// Runs a piece of work in a child process whose files may grow to at most a given size, as a full disk
// would stop them.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "convert/Errors.h"

namespace tabulix::test {

// Returns the code of the EInOutError job fails with (its low byte), 0 when it succeeds, -1 when a
// signal ended it. A write beyond the limit ends the process unless SIGXFSZ is ignored.
inline int RunUnderSizeLimit(rlim_t limit, const std::function<void()>& job, bool ignoreSizeSignal = true) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (ignoreSizeSignal)
            ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        try {
            job();
        } catch (const EInOutError& e) {
            ::_exit(e.Code() & 0xFF);
        } catch (...) {
            ::_exit(254);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tabulix::test
