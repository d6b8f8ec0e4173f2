#pragma once
// The small calls the Linux side's jobs share (OutputTarget.cpp, FileReplacement.cpp, Commit.cpp,
// Permissions.cpp, ReplacementLock.cpp): failures as EInOutError, syncs, files told apart, temporary
// names. Inside the file layer only.

#include <sys/stat.h>
#include <string>

#include "convert/Errors.h"
#include "convert/files/ErrnoCodes.h"
#include "convert/files/FileDescriptor.h"
#include "convert/files/FileReplacement.h"
#include "convert/files/TemporaryName.h"

namespace tabulix::linux_files {

// Looks at a file that keeps changing between them before the run gives up (EAGAIN): another program
// renaming files over it in a loop.
constexpr int MaxLooks = 20;

[[noreturn]] inline void ThrowCreating(const std::string& path, int err) {
    throw EInOutError(CodeForOpenErrno(err, path, true), err);
}

[[noreturn]] inline void ThrowFor(int err) {
    throw EInOutError(CodeForErrno(err), err);
}

// fsync, 0 or its errno; nothing to do where the file system keeps nothing to sync (EINVAL, ENOTSUP).
int Sync(int fd) noexcept;

// A folder open for reading, which fsync and flock take (a descriptor opened as a path only does not);
// -1 where it may not be read.
FileDescriptor OpenFolderForReading(int folder);

// The kernel's link to an open descriptor, which names the file even where it has no name of its own.
std::string KernelLink(int fd);

inline FileKey KeyOf(const struct stat& st) {
    return FileKey{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The place's file is the one looked at as st.
inline void Found(FilePlace& place, const struct stat& st) {
    place.exists = true;
    place.key = KeyOf(st);
    place.owner = st.st_uid;
    place.group = st.st_gid;
}

// The file a name was checked as has been replaced by another since: the look is made again.
struct PlaceChanged {};

// In a shared folder (sticky and writable by all, as /tmp is), a file at the name that belongs to another
// user, neither the folder's owner nor the user, is not written into (its owner would get the text, or
// choose the permissions the replacement takes), and a link of theirs is not followed (they would choose
// the file replaced), whatever the system's own protections (fs.protected_*) are set to: throws
// EAnotherUsersFile. st is the file at the name, its links not followed; folders are left to the system.
void RefuseAnotherUsersFile(int folder, const struct stat& st, const std::string& path);

// Tries make(name), which returns 0 or the errno of its failure, with fresh temporary names beside
// name until one is not taken; returns the name made, or throws with the errno of the first other
// failure.
template <class Make>
std::string MakeTemporaryBeside(const std::string& name, const std::string& path, Make&& make) {
    // The name is cut so that the added dot and suffix never make it too long where the file's fits.
    // Appended rather than "." + ...: gcc 12 warns falsely (-Wrestrict) on that form at -O2.
    std::string base = ".";
    base += name.substr(0, 200);
    base += '.';
    for (int attempt = 0;; ++attempt) {
        std::string candidate = base + TemporaryNameSuffix();
        const int err = make(candidate);
        if (err == 0)
            return candidate;
        if (err != EEXIST || attempt == 100)
            ThrowCreating(path, err);
    }
}

}  // namespace tabulix::linux_files
