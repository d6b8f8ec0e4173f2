// Where a text goes on Linux: the path's links followed to the file they lead to, the checks of what
// stands there (another user's file in a shared folder), and the output opened, created or given to a
// FileReplacement, looked at again while the file keeps changing under the checks.

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <utility>

#include "convert/Errors.h"
#include "convert/files/FileReplacement.h"
#include "convert/files/FolderPart.h"
#include "convert/files/linux/FileSteps.h"

namespace tabulix {

namespace linux_files {

void RefuseAnotherUsersFile(int folder, const struct stat& st, const std::string& path) {
    if (S_ISDIR(st.st_mode))
        return;
    struct stat shared {};
    if (::fstat(folder, &shared) != 0)
        ThrowCreating(path, errno);
    const bool sharedFolder = (shared.st_mode & S_ISVTX) && (shared.st_mode & S_IWOTH);
    if (sharedFolder && st.st_uid != shared.st_uid && st.st_uid != ::geteuid())
        throw EAnotherUsersFile(S_ISLNK(st.st_mode));
}

}  // namespace linux_files

namespace {

using namespace linux_files;

// As the system follows links: at most this many on one path.
constexpr int MaxLinks = 40;

// Moves place to the file that text (a path, or a link's text read in place's folder) names: its folder
// part is opened relative to the current one, and the rest is the name.
bool Step(FilePlace& place, const std::string& text, const std::string& path) {
    const std::size_t nameStart = NameStart(text);
    std::string name = text.substr(nameStart);
    if (name.empty() || name == "." || name == "..")
        return false;
    if (nameStart != 0) {
        // The folder part without the "/" that ends it, unless that is all of it.
        const std::string folder = nameStart == 1 ? "/" : text.substr(0, nameStart - 1);
        const int base = text[0] == '/' ? AT_FDCWD : place.folder.Get();
        FileDescriptor opened(::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (opened.Get() < 0)
            ThrowCreating(path, errno);
        place.folder = std::move(opened);
    }
    place.name = std::move(name);
    return true;
}

// PlaceOf, also telling whether a link on the way was one the kernel makes to an open file (in /proc),
// whose text need not name the file it leads to.
std::optional<FilePlace> Follow(const std::string& path, bool& throughKernelLink) {
    throughKernelLink = false;
    FilePlace place;
    place.folder = FileDescriptor(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (place.folder.Get() < 0)
        ThrowCreating(path, errno);
    if (!Step(place, path, path))
        return std::nullopt;
    int changes = 0;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::fstatat(place.folder.Get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                ThrowCreating(path, errno);
            return place;
        }
        if (!S_ISLNK(st.st_mode)) {
            Found(place, st);
            return place;
        }
        if (links == MaxLinks)
            ThrowCreating(path, ELOOP);
        RefuseAnotherUsersFile(place.folder.Get(), st, path);
        struct statfs fs {};
        if (::fstatfs(place.folder.Get(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC)
            throughKernelLink = true;
        char text[PATH_MAX];
        const ssize_t n = ::readlinkat(place.folder.Get(), place.name.c_str(), text, sizeof text);
        if (n < 0 && (errno == EINVAL || errno == ENOENT)) {
            // No link any more: another program has put a file there, or taken the link away, since
            // the look. Looked at again, and given up on as a file that keeps changing.
            if (++changes == MaxLooks)
                ThrowCreating(path, EAGAIN);
            --links;
            continue;
        }
        if (n < 0 || n == sizeof text)
            ThrowCreating(path, n < 0 ? errno : ENAMETOOLONG);
        if (n == 0 || !Step(place, std::string(text, static_cast<std::size_t>(n)), path))
            return std::nullopt;
    }
}

// Opens path for writing as it is, never creating or emptying a file: a file that is (no longer) the
// one looked at as st throws PlaceChanged. truncate only for a kernel's link to a regular file, which
// has no name to be replaced through.
FileDescriptor OpenAsItIs(const std::string& path, const struct stat* st, bool truncate) {
    // O_NONBLOCK only for the open, so a FIFO without a reader fails (ENXIO) instead of hanging; devices
    // such as /dev/full stay allowed.
    const int create = st ? 0 : O_CREAT;
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | create, 0666));
    if (fd.Get() < 0) {
        if (st && errno == ENOENT)
            throw PlaceChanged();
        ThrowForOpenErrno(path, true);
    }
    struct stat opened {};
    if (st && (::fstat(fd.Get(), &opened) != 0 || KeyOf(opened) != KeyOf(*st)))
        throw PlaceChanged();
    if (truncate && ::ftruncate(fd.Get(), 0) != 0)
        ThrowForErrno();
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowForErrno();
    return fd;
}

// A new name created there and then, never over a file that took the name meanwhile (PlaceChanged).
OutputTarget CreateInPlace(const FilePlace& place, const std::string& path) {
    FileDescriptor fd(
        ::openat(place.folder.Get(), place.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Get() < 0 && errno == EEXIST)
        throw PlaceChanged();
    if (fd.Get() < 0)
        ThrowCreating(path, errno);
    // Kept open on the file and its folder to sync them once the text is closed.
    auto file = std::make_shared<FileDescriptor>(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (file->Get() < 0)
        ThrowFor(errno);
    auto folder = std::make_shared<FileDescriptor>(OpenFolderForReading(place.folder.Get()));
    return {std::move(fd), nullptr, [file, folder] {
                if (const int err = Sync(file->Get()))
                    ThrowFor(err);
                if (folder->Get() >= 0)
                    if (const int err = Sync(folder->Get()))
                        ThrowFor(err);
            }};
}

// One look at path: where its text goes, or PlaceChanged where the file changed while it was looked at.
OutputTarget LookAndOpen(const std::string& path, NewFile newFile) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        ThrowCreating(path, errno);
    bool throughKernelLink = false;
    std::optional<FilePlace> place = Follow(path, throughKernelLink);
    if (!place)  // names no file in a folder: fails as opening it fails
        return {OpenAsItIs(path, exists ? &st : nullptr, false), nullptr};
    if (place->exists != exists || (exists && place->key != KeyOf(st))) {
        // A kernel's link to an open file leads where its text does not: to a deleted file, a pipe.
        if (throughKernelLink && exists)
            return {OpenAsItIs(path, &st, S_ISREG(st.st_mode)), nullptr};
        throw PlaceChanged();
    }
    if (exists)  // st is the file at the name, the one the links lead to
        RefuseAnotherUsersFile(place->folder.Get(), st, path);
    if (exists && !S_ISREG(st.st_mode))
        return {OpenAsItIs(path, &st, false), nullptr};
    if (!exists && newFile == NewFile::InPlace)
        return CreateInPlace(*place, path);
    auto replacement = std::make_unique<FileReplacement>(std::move(*place), path);
    FileDescriptor fd = replacement->TakeDescriptor();
    return {std::move(fd), std::move(replacement)};
}

}  // namespace

std::optional<FilePlace> PlaceOf(const std::string& path) {
    bool throughKernelLink = false;
    return Follow(path, throughKernelLink);
}

OutputTarget OpenOutput(const std::string& path, NewFile newFile) {
    for (int look = 0; look < MaxLooks; ++look) {
        try {
            return LookAndOpen(path, newFile);
        } catch (const PlaceChanged&) {
        }
    }
    ThrowFor(EAGAIN);
}

}  // namespace tabulix
