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

// What one read from the start of a regular file gives, beside the size it announces.
struct FirstRead {
    off_t announced = 0;
    ssize_t got = -1;
    int error = 0;
};

inline std::optional<FirstRead> TryFirstRead(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[8192];
    FirstRead read{.announced = st.st_size, .got = ::read(fd, buffer, sizeof buffer)};
    read.error = errno;
    ::close(fd);
    return read;
}

// A regular file whose size says more than a read gives (the kernel's settings files claim a page).
inline std::optional<std::string> FileThatEndsEarly() {
    for (const char* path :
         {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/power/state", "/sys/kernel/profiling"}) {
        const std::optional<FirstRead> read = TryFirstRead(path);
        if (read && read->got > 0 && read->got < read->announced)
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
        const std::optional<FirstRead> read = TryFirstRead(path);
        if (read && read->announced > 0 && read->got < 0 && read->error == EIO)
            return path;
    }
    return std::nullopt;
}

}  // namespace tabulix::test
