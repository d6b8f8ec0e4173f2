#include "cli/StandardOutput.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/Steps.h"

namespace tabulix::cli {

int CloseStandardOutput(int status, int failed) {
    // std::cout (CLI11's help and version) keeps no buffer of its own: it writes into stdout's.
    errno = 0;
    int err = 0;
    if (std::fflush(stdout) != 0)
        err = errno;
    else if (std::ferror(stdout) || !std::cout)
        err = EIO;  // an earlier write failed, and its errno is gone
    if (::close(STDOUT_FILENO) != 0 && err == 0 && errno != EBADF && errno != EINTR)
        err = errno;
    if (err == 0)
        return status;
    Complain(ShownOutput("-") + ": cannot write: " + std::strerror(err));
    return std::max(status, failed);
}

}  // namespace tabulix::cli
