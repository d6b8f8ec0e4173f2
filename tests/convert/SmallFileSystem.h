#pragma once
// A small file system of a test's own: a child process mounts a tmpfs in a mount namespace of its own
// (and a user namespace where the tests do not run as root), runs the test's body there and ends with
// the body's status. What the body saw must be left outside the mount for the checks.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "TempDir.h"

namespace tabulix::test {

struct SmallFileSystemRun {
    std::string skipped;  // why there was no file system of its own, or empty
    int status = -1;      // the body's, when it ran
};

namespace detail {

inline bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written =
        fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0)
        ::close(fd);
    return written;
}

}  // namespace detail

// Mounts a tmpfs of size (as mount takes it: "64k") at folder, which must exist, for body.
inline SmallFileSystemRun OnSmallFileSystem(const std::string& folder, const std::string& size,
                                            const std::function<int()>& body) {
    int reason[2];
    if (::pipe2(reason, O_CLOEXEC) != 0)
        return {"no pipe", -1};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(reason[0]);
        const auto fail = [&](const char* step) {
            const std::string why = std::string(step) + ": " + std::strerror(errno);
            [[maybe_unused]] const ssize_t told = ::write(reason[1], why.data(), why.size());
            ::_exit(77);
        };
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (uid == 0) {
            if (::unshare(CLONE_NEWNS) != 0)
                fail("a mount namespace");
        } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
                   !detail::WriteProcFile("/proc/self/setgroups", "deny") ||
                   !detail::WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                   !detail::WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            fail("a user and mount namespace");
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tabulix-test", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
            fail("mounting a tmpfs");
        ::_exit(body());
    }
    ::close(reason[1]);
    std::string why;
    char text[256];
    for (ssize_t n; (n = ::read(reason[0], text, sizeof text)) > 0;)
        why.append(text, static_cast<std::size_t>(n));
    ::close(reason[0]);
    int raw = 0;
    if (::waitpid(child, &raw, 0) != child || !WIFEXITED(raw))
        return {"", -1};
    if (WEXITSTATUS(raw) == 77 && !why.empty())
        return {why, -1};
    return {"", WEXITSTATUS(raw)};
}

// Fills the file system that folder is on, with a file named filler.
inline void FillUp(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

}  // namespace tabulix::test
