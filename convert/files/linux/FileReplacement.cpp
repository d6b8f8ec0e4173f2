// The Linux side's replacement, made and removed: the temporary file beside the file, without a name
// until its text is complete where the file system allows (O_TMPFILE), else named from the start and
// published for the signal handler; its text compared with the old file's, synced, removed. The swap
// and the put-back are Commit.cpp's, the permissions Permissions.cpp's.

#include "convert/files/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "convert/Errors.h"
#include "convert/files/linux/FileSteps.h"
#include "convert/files/linux/PendingTemporaries.h"
#include "convert/files/linux/Permissions.h"

namespace tabulix {

using namespace linux_files;

namespace {

// Reads up to size bytes, fewer only at the file's end; -1 on a failure.
ssize_t ReadFull(int fd, char* buffer, std::size_t size) noexcept {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

FileReplacement::FileReplacement(FilePlace place, std::string path)
    : place_(std::move(place)), path_(std::move(path)) {
    const int folder = place_.folder.Get();
    // Writing in place would fail on a read-only file; replacing it must not succeed there either.
    if (place_.exists && ::faccessat(folder, place_.name.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowCreating(path_, errno);
    if (!CreateUnnamedTemporary())
        CreateNamedTemporary();
    if (place_.exists) {
        try {
            GiveOwner(place_.owner, place_.group, fd_.Get());
        } catch (...) {
            RemoveTemporary();
            throw;
        }
    }
}

// Without a name (O_TMPFILE), so that a run ended in any way before its text is complete leaves nothing
// of it: the system frees a file without a name with its last descriptor. False where the file system
// makes none, or where the kernel's link to it that NameTemporary needs is missing (no /proc).
bool FileReplacement::CreateUnnamedTemporary() {
    FileDescriptor fd(
        ::openat(place_.folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, place_.exists ? 0600 : 0666));
    if (fd.Get() < 0) {
        // EISDIR: a kernel that knows no O_TMPFILE opens the folder itself.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return false;
        ThrowCreating(path_, errno);
    }
    struct stat opened {
    }, linked{};
    if (::fstat(fd.Get(), &opened) != 0 || ::stat(KernelLink(fd.Get()).c_str(), &linked) != 0 ||
        KeyOf(opened) != KeyOf(linked))
        return false;
    // Kept open on the file to the end, whatever its mode becomes, to give it permissions again and its
    // name.
    kept_ = FileDescriptor(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (kept_.Get() < 0)
        ThrowCreating(path_, errno);
    fd_ = std::move(fd);
    unnamed_ = true;
    return true;
}

// Named from the start, where the file system makes no file without a name: the signal handler removes
// it should the run end before the commit.
void FileReplacement::CreateNamedTemporary() {
    const int folder = place_.folder.Get();
    temporary_ = MakeTemporaryBeside(place_.name, path_, [&](const std::string& candidate) {
        const SignalsHeld held;
        FileDescriptor fd(::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                   place_.exists ? 0600 : 0666));
        if (fd.Get() < 0)
            return errno;
        pending_ = Publish(folder, candidate);
        if (pending_ < 0) {
            // More files at once than a signal handler could remove: none is made.
            ::unlinkat(folder, candidate.c_str(), 0);
            return EMFILE;
        }
        // Kept open on the file to the end, whatever its mode becomes, to give it permissions again.
        kept_ = FileDescriptor(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
        if (kept_.Get() < 0) {
            const int err = errno;
            ::unlinkat(folder, candidate.c_str(), 0);
            Unpublish(pending_);
            return err;
        }
        fd_ = std::move(fd);
        return 0;
    });
}

void FileReplacement::NameTemporary() const {
    if (!unnamed_)
        return;
    // Through the kernel's link to the open file: linkat's AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH.
    const int folder = place_.folder.Get();
    const std::string link = KernelLink(kept_.Get());
    temporary_ = MakeTemporaryBeside(place_.name, path_, [&](const std::string& candidate) {
        const SignalsHeld held;
        if (::linkat(AT_FDCWD, link.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return errno;
        pending_ = Publish(folder, candidate);
        if (pending_ < 0) {
            // More files at once than a signal handler could remove: none is named.
            ::unlinkat(folder, candidate.c_str(), 0);
            return EMFILE;
        }
        return 0;
    });
    unnamed_ = false;
}

FileDescriptor FileReplacement::OpenTemporaryForReading() const {
    if (unnamed_)
        return FileDescriptor(::open(KernelLink(kept_.Get()).c_str(), O_RDONLY | O_CLOEXEC));
    return FileDescriptor(
        ::openat(place_.folder.Get(), temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
}

bool FileReplacement::SameAsOld() const noexcept {
    if (!place_.exists || (temporary_.empty() && !unnamed_))
        return false;
    const int folder = place_.folder.Get();
    const FileDescriptor fresh = OpenTemporaryForReading();
    const FileDescriptor old(
        ::openat(folder, place_.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat freshSt {
    }, oldSt{};
    if (fresh.Get() < 0 || old.Get() < 0 || ::fstat(fresh.Get(), &freshSt) != 0 ||
        ::fstat(old.Get(), &oldSt) != 0 || !S_ISREG(oldSt.st_mode) || KeyOf(oldSt) != place_.key ||
        oldSt.st_size != freshSt.st_size)
        return false;
    constexpr std::size_t block = 1 << 20;
    const std::unique_ptr<char[]> a(new (std::nothrow) char[block]), b(new (std::nothrow) char[block]);
    if (!a || !b)
        return false;
    for (;;) {
        const ssize_t n = ReadFull(fresh.Get(), a.get(), block);
        if (n < 0 || ReadFull(old.Get(), b.get(), block) != n || std::memcmp(a.get(), b.get(), n) != 0)
            return false;
        if (n == 0)
            return true;
    }
}

bool FileReplacement::CheckAgain() {
    const int folder = place_.folder.Get();
    struct stat st {};
    if (::fstatat(folder, place_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            ThrowFor(errno);
        place_.exists = false;
        return true;
    }
    if (!S_ISREG(st.st_mode))
        return false;
    RefuseAnotherUsersFile(folder, st, path_);
    if (::faccessat(folder, place_.name.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowFor(errno);
    Found(place_, st);
    return true;
}

void FileReplacement::SyncTemporary() const {
    if (synced_)
        return;
    if (const int err = Sync(kept_.Get()))
        ThrowFor(err);
    synced_ = true;
}

void FileReplacement::SyncFolder() const {
    // A folder that may not be read cannot be synced by a descriptor of its own (nor locked).
    const FileDescriptor folder = OpenFolderForReading(place_.folder.Get());
    if (folder.Get() >= 0)
        if (const int err = Sync(folder.Get()))
            ThrowFor(err);
}

int FileReplacement::RemoveTemporary() noexcept {
    if (unnamed_) {
        // Nothing to remove: the system frees the file with its last descriptor.
        kept_ = FileDescriptor();
        unnamed_ = false;
        return 0;
    }
    if (temporary_.empty())
        return 0;
    kept_ = FileDescriptor();  // closed first, so that no file system keeps the removed file for it
    const SignalsHeld held;
    int err = 0;
    if (::unlinkat(place_.folder.Get(), temporary_.c_str(), 0) != 0 && errno != ENOENT) {
        err = errno;
        leftTemporary_.swap(temporary_);
    }
    Unpublish(pending_);
    temporary_.clear();
    return err;
}

void FileReplacement::ForgetTemporary() noexcept {
    temporary_.clear();
    Unpublish(pending_);
}

}  // namespace tabulix
