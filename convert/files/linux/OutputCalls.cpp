#include "convert/files/OutputCalls.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "convert/Errors.h"
#include "convert/files/ErrnoCodes.h"

namespace tabulix {

FileDescriptor CreateOutputFile(const std::string& path) {
    // O_NONBLOCK only for the open, so a FIFO without a reader fails (ENXIO) instead of hanging; devices
    // such as /dev/full stay allowed.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        ThrowForOpenErrno(path, true);
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowForErrno();
    return fd;
}

std::uint64_t OutputStart(int fd) {
    // Appending goes to the end whatever the offset says; a pipe or terminal has no offset (0 is never
    // cut, as ftruncate fails there).
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat st {};
    off_t start = -1;
    if (flags >= 0 && (flags & O_APPEND) != 0 && ::fstat(fd, &st) == 0)
        start = st.st_size;
    else
        start = ::lseek(fd, 0, SEEK_CUR);
    return start > 0 ? static_cast<std::uint64_t>(start) : 0;
}

bool IsRegularOutput(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::size_t WriteSome(int fd, const char* text, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, text, size);
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR)
            continue;
        // A short write is followed by this one, which tells why (a full disk, mostly).
        if (n < 0)
            ThrowForErrno();
        throw EInOutError(CodeDiskFull, ENOSPC);
    }
}

bool AtFileSizeLimit(std::uint64_t offset) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           offset >= limit.rlim_cur;
}

void CutOutput(int fd, std::uint64_t size) noexcept {
    [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(size));
}

void CloseOutput(FileDescriptor fd) {
    if (::close(fd.Release()) != 0)
        ThrowForErrno();
}

}  // namespace tabulix
