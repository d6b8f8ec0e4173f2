#pragma once
// Files of the kernel's that behave as no ordinary file can be made to: one whose size announces more
// than reading it gives, and one that opens but fails to read. Either may be missing on a system; the
// tests that need one skip then.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <optional>
#include <string>

namespace tabulix::test {

// A regular file whose size says more than a read gives (the kernel's settings files claim a page).
inline std::optional<std::string> FileThatEndsEarly() {
    for (const char* path :
         {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/power/state", "/sys/kernel/profiling"}) {
        struct stat st {};
        if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buffer[8192];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (n > 0 && n < st.st_size)
            return path;
    }
    return std::nullopt;
}

// A regular file that opens for reading and then fails to read with EIO (a device's runtime power
// setting where runtime power management is off).
inline std::optional<std::string> FileThatFailsToRead() {
    for (const char* path : {"/sys/devices/software/power/autosuspend_delay_ms",
                             "/sys/devices/platform/power/autosuspend_delay_ms",
                             "/sys/devices/system/cpu/power/autosuspend_delay_ms"}) {
        struct stat st {};
        if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
            continue;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        const int err = errno;
        ::close(fd);
        if (n < 0 && err == EIO)
            return path;
    }
    return std::nullopt;
}

}  // namespace tabulix::test
