/*
 * Syncs descriptors, reopens folders and builds /proc paths, throwing for no failed system call.
 */
#include "convert/files/linux/FileSteps.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace tabulix::linux_files {

int Sync(int fd) noexcept {
    while (::fsync(fd) != 0) {
        if (errno == EINVAL || errno == ENOTSUP)
            return 0;
        // Interrupted by a signal (EINTR), the fsync is made again.
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

FileDescriptor OpenFolderForReading(int folder) {
    // Through ".", so that a folder renamed meanwhile is still the one opened.
    return FileDescriptor(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::string KernelLink(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace tabulix::linux_files
