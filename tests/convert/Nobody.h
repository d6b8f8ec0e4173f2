#pragma once
// Tests of denied file steps run those steps as an unprivileged user where the tests run as root, who may
// read and write any file.

#include <grp.h>
#include <unistd.h>

namespace tabulix::test {

// In a child process: becomes user nobody where the process runs as root (nothing to drop otherwise);
// false where that user cannot be taken (a user namespace that maps no other user).
inline bool BecomeNobody() {
    constexpr uid_t nobody = 65534;
    return ::geteuid() != 0 ||
           (::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0);
}

}  // namespace tabulix::test
