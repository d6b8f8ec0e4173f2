/*
 * Finds whether a path leads to standard output or error by comparing device and inode, and hands
 * out descriptors for the streams.
 */
#include "cli/StandardStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include "convert/files/ErrnoCodes.h"

namespace tabulix::cli {

FileDescriptor StandardStreamNamed(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return FileDescriptor();
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat streamSt {};
        if (::fstat(stream, &streamSt) == 0 && streamSt.st_dev == st.st_dev && streamSt.st_ino == st.st_ino) {
            // A duplicate shares the stream's offset and append flag, and closing it leaves the
            // stream open.
            FileDescriptor fd(::fcntl(stream, F_DUPFD_CLOEXEC, 0));
            if (fd.Get() < 0)
                ThrowForErrno();
            return fd;
        }
    }
    return FileDescriptor();
}

FileDescriptor StandardOutputDescriptor() {
    return FileDescriptor(STDOUT_FILENO);
}

// With the signal ignored, a write beyond the limit fails with EFBIG.
void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tabulix::cli
