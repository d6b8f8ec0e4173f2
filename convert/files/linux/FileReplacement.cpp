#include "convert/files/FileReplacement.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <thread>
#include <tuple>
#include <utility>

#include "convert/files/ErrnoCodes.h"
#include "convert/Errors.h"
#include "convert/files/FolderPart.h"
#include "convert/files/TemporaryName.h"

namespace tabulix {

namespace {

// As the system follows links: at most this many on one path.
constexpr int MaxLinks = 40;
// Looks at a file that keeps changing between them before the run gives up (EAGAIN): another program
// renaming files over it in a loop.
constexpr int MaxLooks = 20;

[[noreturn]] void ThrowCreating(const std::string& path, int err) {
    throw EInOutError(CodeForOpenErrno(err, path, true), err);
}

[[noreturn]] void ThrowFor(int err) {
    throw EInOutError(CodeForErrno(err), err);
}

// fsync, 0 or its errno; nothing to do where the file system keeps nothing to sync (EINVAL, ENOTSUP).
int Sync(int fd) noexcept {
    while (::fsync(fd) != 0) {
        if (errno == EINVAL || errno == ENOTSUP)
            return 0;
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// A folder open for reading, which fsync and flock take (a descriptor opened as a path only does not);
// -1 where it may not be read.
FileDescriptor OpenFolderForReading(int folder) {
    return FileDescriptor(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The kernel's link to an open descriptor, which names the file even where it has no name of its own.
std::string KernelLink(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file a name was checked as has been replaced by another since: the look is made again.
struct PlaceChanged {};

// The temporary files a signal handler may have to remove, as names in open folders, in storage of
// their own: a handler may run in any of the program's threads and after any fault, and needs nothing
// but these. A program writes at most a few files at a time; a slot's name is set before it is marked
// ready and unmarked before it is taken again.
struct PendingTemporary {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
PendingTemporary pendingTemporaries[8];

// The slot now holding name in folder, or -1 where all are taken.
int Publish(int folder, const std::string& name) {
    if (name.size() > NAME_MAX)
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(pendingTemporaries)); ++i) {
        PendingTemporary& slot = pendingTemporaries[i];
        bool free = false;
        if (!slot.taken.compare_exchange_strong(free, true))
            continue;
        slot.folder = folder;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.ready.store(true);
        return i;
    }
    return -1;
}

void Unpublish(int& index) {
    if (index < 0)
        return;
    pendingTemporaries[index].ready.store(false);
    pendingTemporaries[index].taken.store(false);
    index = -1;
}

void RemovePendingTemporaries() noexcept {
    for (const PendingTemporary& slot : pendingTemporaries) {
        if (slot.ready.load())
            ::unlinkat(slot.folder, slot.name, 0);
    }
}

// Holds every signal back while a temporary file is created and published, or put in place and
// unpublished, so that no handler can come between the two and leave a file nobody knows of.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

// In a shared folder (sticky and writable by all, as /tmp is), a file at the name that belongs to another
// user, neither the folder's owner nor the user, is not written into (its owner would get the text, or
// choose the permissions the replacement takes), and a link of theirs is not followed (they would choose
// the file replaced), whatever the system's own protections (fs.protected_*) are set to: throws
// EAnotherUsersFile. st is the file at the name, its links not followed; folders are left to the system.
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
        if (::fstatat(place.folder.Get(), place.name.c_str(), &place.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                ThrowCreating(path, errno);
            return place;
        }
        if (!S_ISLNK(place.st.st_mode)) {
            place.exists = true;
            return place;
        }
        if (links == MaxLinks)
            ThrowCreating(path, ELOOP);
        RefuseAnotherUsersFile(place.folder.Get(), place.st, path);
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

// A file's extended attributes, reached through a descriptor open on it, or through the kernel's link
// to one opened as a path only (a file that may not be read has attributes all the same).
struct AttributeFile {
    int fd;
    std::string path;  // "/proc/self/fd/N" where fd is a path only

    ssize_t List(char* names, std::size_t size) const {
        return path.empty() ? ::flistxattr(fd, names, size) : ::listxattr(path.c_str(), names, size);
    }
    ssize_t Get(const char* name, void* value, std::size_t size) const {
        return path.empty() ? ::fgetxattr(fd, name, value, size)
                            : ::getxattr(path.c_str(), name, value, size);
    }
};

std::string KeptName(const std::string& attribute) {
    return attribute == "system.posix_acl_access" ? "the access control list"
                                                  : "the extended attribute " + attribute;
}

// Calls read(buffer, size) with a buffer as large as read(nullptr, 0) asks, again while the answer
// grows in between; -1 with errno on a failure.
template <class Read>
ssize_t ReadSized(std::string& buffer, Read&& read) {
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size <= 0)
            return size;
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = read(buffer.data(), buffer.size());
        if (got >= 0 || errno != ERANGE) {
            buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            return got;
        }
    }
}

// The names of a file's extended attributes; none where its file system has none.
std::vector<std::string> AttributeNames(const AttributeFile& file) {
    std::string list;
    if (ReadSized(list, [&](char* names, std::size_t size) { return file.List(names, size); }) < 0) {
        if (errno == ENOTSUP)
            return {};
        throw EPermissionsNotKept(errno, "the extended attributes");
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        names.emplace_back(list.c_str() + at);
        at += names.back().size() + 1;
    }
    return names;
}

// An attribute's value; nothing where the file has none of that name (any more).
std::optional<std::string> AttributeValue(const AttributeFile& file, const std::string& name) {
    std::string value;
    if (ReadSized(value, [&](char* bytes, std::size_t size) { return file.Get(name.c_str(), bytes, size); }) <
        0) {
        if (errno == ENODATA)
            return std::nullopt;
        throw EPermissionsNotKept(errno, KeptName(name));
    }
    return value;
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return "the mode " + std::string(text);
}

}  // namespace

// What makes up a file's permissions, as read from the file: its owner and group, its mode, and its
// extended attributes (its access control list among them) by name.
struct KeptPermissions {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool operator==(const KeptPermissions&) const = default;
};

namespace {

// The permissions the file old at name in folder has now. Throws PlaceChanged where name is no longer
// old, EPermissionsNotKept where they cannot be read.
KeptPermissions PermissionsOf(int folder, const std::string& name, const struct stat& old) {
    FileDescriptor source(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    std::string byPath;
    if (source.Get() < 0 && (errno == EACCES || errno == EPERM)) {
        source = FileDescriptor(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        byPath = "/proc/self/fd/" + std::to_string(source.Get());
    }
    // Only a name that no longer holds the file is a change to look at again; any other failure is
    // the system's and told as such.
    if (source.Get() < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)
            throw PlaceChanged();
        ThrowFor(errno);
    }
    struct stat now {};
    if (::fstat(source.Get(), &now) != 0)
        ThrowFor(errno);
    if (!SameFile(now, old))
        throw PlaceChanged();
    KeptPermissions permissions{now.st_uid, now.st_gid, now.st_mode & 07777, {}};
    const AttributeFile from{source.Get(), byPath};
    for (const std::string& attribute : AttributeNames(from)) {
        if (std::optional<std::string> value = AttributeValue(from, attribute))
            permissions.attributes.emplace_back(attribute, std::move(*value));
    }
    return permissions;
}

// Gives the temporary file the owner and group only, where they differ from its own: a replacement
// that would take another user's file from its owner fails before any text is written.
void GiveOwner(const struct stat& old, int temporary) {
    struct stat made {};
    if (::fstat(temporary, &made) != 0)
        ThrowFor(errno);
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(temporary, old.st_uid, old.st_gid) != 0)
        throw EPermissionsNotKept(errno, "the owner and group");
}

// Gives the temporary file permissions: the owner and group, the extended attributes and none besides
// (not those a folder's default ACL gave the new file), then the mode; throws EPermissionsNotKept where
// one cannot be given, since the new file would then be open to others than the old.
void GivePermissions(const KeptPermissions& permissions, int temporary) {
    struct stat made {};
    if (::fstat(temporary, &made) != 0)
        ThrowFor(errno);
    if ((made.st_uid != permissions.uid || made.st_gid != permissions.gid) &&
        ::fchown(temporary, permissions.uid, permissions.gid) != 0)
        throw EPermissionsNotKept(errno, "the owner and group");

    const AttributeFile to{temporary, ""};
    const auto wanted = [&](const std::string& attribute) {
        return std::any_of(permissions.attributes.begin(), permissions.attributes.end(),
                           [&](const auto& kept) { return kept.first == attribute; });
    };
    for (const std::string& attribute : AttributeNames(to)) {
        if (!wanted(attribute) && ::fremovexattr(temporary, attribute.c_str()) != 0 && errno != ENODATA)
            throw EPermissionsNotKept(errno, KeptName(attribute));
    }
    for (const auto& [attribute, value] : permissions.attributes) {
        if (AttributeValue(to, attribute) == value)
            continue;
        if (::fsetxattr(temporary, attribute.c_str(), value.data(), value.size(), 0) != 0)
            throw EPermissionsNotKept(errno, KeptName(attribute));
    }

    // Last, as a change of owner clears the set-user-ID bits; the mode agrees with the ACL just given.
    if (::fchmod(temporary, permissions.mode) != 0)
        throw EPermissionsNotKept(errno, ModeText(permissions.mode));
    if (::fstat(temporary, &made) != 0)
        ThrowFor(errno);
    // The system drops a set-group-ID bit for a group the user is not in, silently.
    if ((made.st_mode & 07777) != permissions.mode)
        throw EPermissionsNotKept(EPERM, ModeText(permissions.mode));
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
    if (st && (::fstat(fd.Get(), &opened) != 0 || !SameFile(opened, *st)))
        throw PlaceChanged();
    if (truncate && ::ftruncate(fd.Get(), 0) != 0)
        ThrowForErrno();
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowForErrno();
    return fd;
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
    if (place->exists != exists || (exists && !SameFile(place->st, st))) {
        // A kernel's link to an open file leads where its text does not: to a deleted file, a pipe.
        if (throughKernelLink && exists)
            return {OpenAsItIs(path, &st, S_ISREG(st.st_mode)), nullptr};
        throw PlaceChanged();
    }
    if (exists)
        RefuseAnotherUsersFile(place->folder.Get(), place->st, path);
    if (exists && !S_ISREG(st.st_mode))
        return {OpenAsItIs(path, &st, false), nullptr};
    if (!exists && newFile == NewFile::InPlace) {
        FileDescriptor fd(::openat(place->folder.Get(), place->name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.Get() < 0 && errno == EEXIST)
            throw PlaceChanged();
        if (fd.Get() < 0)
            ThrowCreating(path, errno);
        // Kept open on the file and its folder to sync them once the text is closed.
        auto file = std::make_shared<FileDescriptor>(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
        if (file->Get() < 0)
            ThrowFor(errno);
        auto folder = std::make_shared<FileDescriptor>(OpenFolderForReading(place->folder.Get()));
        return {std::move(fd), nullptr, [file, folder] {
                    if (const int err = Sync(file->Get()))
                        ThrowFor(err);
                    if (folder->Get() >= 0)
                        if (const int err = Sync(folder->Get()))
                            ThrowFor(err);
                }};
    }
    auto replacement = std::make_unique<FileReplacement>(std::move(*place), path);
    FileDescriptor fd = replacement->TakeDescriptor();
    return {std::move(fd), std::move(replacement)};
}

// The signals whose default ends the program (SIGKILL and SIGSTOP aside, which no program can handle).
sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                             SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                             SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS})
        sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
    return set;
}

struct sigaction previousActions[_NSIG];

extern "C" void RemoveTemporariesAndEnd(int signal, siginfo_t* info, void*) {
    RemovePendingTemporaries();
    // A fault the kernel raised at an instruction of the program's own (si_code above 0): whatever
    // handled it before (a sanitizer's report, or the default's core) takes it as the instruction runs
    // again.
    const bool fault = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
    if (fault && info && info->si_code > 0) {
        ::sigaction(signal, &previousActions[signal], nullptr);
        return;
    }
    // Sent by another program (or by this one, as abort() does): it ends the program as it would have,
    // once the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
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
            GiveOwner(place_.st, fd_.Get());
        } catch (...) {
            RemoveTemporary();
            throw;
        }
    }
}

FileReplacement::~FileReplacement() {
    RemoveTemporary();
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
        !SameFile(opened, linked))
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

FileDescriptor FileReplacement::TakeDescriptor() {
    return std::move(fd_);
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
        ::fstat(old.Get(), &oldSt) != 0 || !S_ISREG(oldSt.st_mode) || !SameFile(oldSt, place_.st) ||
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

void FileReplacement::Discard() {
    if (const int err = RemoveTemporary())
        ThrowFor(err);
}

bool FileReplacement::CheckAgain(int) {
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
    place_.exists = true;
    place_.st = st;
    return true;
}

bool FileReplacement::TakePermissions() {
    try {
        for (int look = 0; look < MaxLooks; ++look) {
            KeptPermissions now = PermissionsOf(place_.folder.Get(), place_.name, place_.st);
            if (given_ && *given_ == now)
                return true;
            GivePermissions(now, kept_.Get());
            given_ = std::make_shared<KeptPermissions>(std::move(now));
        }
    } catch (const PlaceChanged&) {
        return false;
    }
    ThrowFor(EAGAIN);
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

void FileReplacement::Commit(bool undoable) {
    // Where ReplacementLock found the old text here, or took none: named and synced now, under the lock.
    NameTemporary();
    SyncTemporary();
    const SignalsHeld held;
    const int folder = place_.folder.Get();
    const char* name = place_.name.c_str();
    // The new file itself, to be given the permissions the file it replaces has at the swap.
    const int fresh = kept_.Get();
    const auto committed = [&] {
        temporary_.clear();
        Unpublish(pending_);
    };
    // The new file as the put-back will know it at the name.
    struct stat made {};
    if (::fstat(fresh, &made) != 0)
        ThrowFor(errno);
    made_ = FileKey{made.st_dev, made.st_ino};
    for (int look = 0;; ++look) {
        if (look == MaxLooks)
            ThrowFor(EAGAIN);
        if (!place_.exists) {
            // Never over a file that took the name since it was found free: that one is checked.
            if (::renameat2(folder, temporary_.c_str(), folder, name, RENAME_NOREPLACE) == 0) {
                committed();
                break;
            }
            if (errno == EINVAL) {
                // A file system that cannot tell (NFS): looked at first.
                struct stat taken {};
                if (::fstatat(folder, name, &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
                    if (::renameat(folder, temporary_.c_str(), folder, name) != 0)
                        ThrowFor(errno);
                    committed();
                    break;
                }
                errno = EEXIST;
            }
            if (errno != EEXIST)
                ThrowFor(errno);
            if (!CheckAgain(fresh))
                ThrowFor(EEXIST);
            continue;
        }
        // The permissions the old file has now that the text is complete, not those it had as the run
        // began: a change made meanwhile is kept.
        if (!TakePermissions()) {
            if (!CheckAgain(fresh))
                ThrowFor(EEXIST);
            continue;
        }
        // Swapped in one step, the old file taking the temporary name: the file's name is never
        // missing, and where the old file may not be moved nothing has changed.
        if (::renameat2(folder, temporary_.c_str(), folder, name, RENAME_EXCHANGE) == 0) {
            old_ = temporary_;
            committed();
            swapped_ = true;
            // Until it is looked at, the file checked is taken as the one moved: the put-back moves
            // back only what it finds to be that file.
            moved_ = FileKey{place_.st.st_dev, place_.st.st_ino};
            // What held the name at that moment now stands under the temporary name, where nothing else
            // goes. Where its permissions changed since the last look (or another program had put
            // another file there since the check), the new file takes them as they were at the swap.
            struct stat displaced {};
            if (::fstatat(folder, old_.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) != 0)
                FailAfterSwap(errno);
            moved_ = FileKey{displaced.st_dev, displaced.st_ino};
            try {
                // Another program's folder, link or other file is not replaced: what it put there goes
                // back to the name.
                if (!S_ISREG(displaced.st_mode))
                    ThrowFor(EEXIST);
                if (!SameFile(displaced, place_.st))
                    RefuseAnotherUsersFile(folder, displaced, path_);
                const KeptPermissions atTheSwap = PermissionsOf(folder, old_, displaced);
                if (!SameFile(displaced, place_.st) || atTheSwap != *given_) {
                    GivePermissions(atTheSwap, fresh);
                    *given_ = atTheSwap;
                }
                place_.st = displaced;
            } catch (const PlaceChanged&) {
                FailAfterSwap(EAGAIN);
            } catch (...) {
                PutBack();
                throw;
            }
            break;
        }
        if (errno == ENOENT) {
            if (!CheckAgain(fresh))
                ThrowFor(EEXIST);
            continue;
        }
        if (errno != EINVAL && errno != ENOSYS)
            ThrowFor(errno);
        // A file system that cannot swap (NFS): the file is looked at first, and where the commit may
        // have to be undone the old file is moved aside, never over another file.
        struct stat now {};
        if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(now, place_.st)) {
            if (!CheckAgain(fresh))
                ThrowFor(EEXIST);
            continue;
        }
        if (undoable) {
            old_ = MakeTemporaryBeside(place_.name, path_, [&](const std::string& candidate) {
                return ::renameat2(folder, name, folder, candidate.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                                   : errno;
            });
            moved_ = FileKey{now.st_dev, now.st_ino};
        }
        if (::renameat(folder, temporary_.c_str(), folder, name) != 0) {
            const int err = errno;
            if (!old_.empty())
                PutBack();
            ThrowFor(err);
        }
        committed();
        break;
    }
    // The rename on the disk too before the run goes on (a header's before its array's). Where it cannot
    // be, the commit is undone where it can be, as for a failed rename.
    try {
        SyncFolder();
    } catch (...) {
        if (!old_.empty() || !place_.exists)
            PutBack();
        throw;
    }
    // Where the old file cannot be dropped, it is put back rather than left hidden: nothing is replaced
    // then, as the failure tells.
    if (!undoable) {
        try {
            DropOld();
        } catch (...) {
            PutBack();
            throw;
        }
    }
}

void FileReplacement::FailAfterSwap(int err) {
    PutBack();
    ThrowFor(err);
}

bool FileReplacement::PutBack() noexcept {
    const int folder = place_.folder.Get();
    const char* name = place_.name.c_str();
    const auto keyAt = [&](const char* at) -> std::optional<FileKey> {
        struct stat st {};
        if (::fstatat(folder, at, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return FileKey{st.st_dev, st.st_ino};
    };
    const auto keptNew = [&](const std::string& at) noexcept {
        try {
            newLeft_ = at;
        } catch (...) {
            // No memory for the name: the old file's is still told.
        }
        return false;
    };
    struct stat st {};
    const bool taken = ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!taken && errno != ENOENT)
        return place_.exists ? false : keptNew(place_.name);
    const bool ours = taken && made_ == FileKey{st.st_dev, st.st_ino};
    if (!place_.exists) {
        // The name was free: the new file goes, and nothing another program has put there since.
        if (ours && ::unlinkat(folder, name, 0) != 0)
            return keptNew(place_.name);
        SyncFolderAfterPutBack();
        return true;
    }
    // The old file is moved back only from its temporary name, and only where it still stands there.
    if (old_.empty() || !moved_ || keyAt(old_.c_str()) != moved_ || (taken && !ours))
        return false;
    if (!taken) {
        // The new file never took the name (or went since): the old one takes it, never over another.
        if (::renameat2(folder, old_.c_str(), folder, name, RENAME_NOREPLACE) != 0 &&
            (errno != EINVAL || ::renameat(folder, old_.c_str(), folder, name) != 0))
            return false;
    } else if (!swapped_) {
        // Moved aside on a file system that cannot swap: the new file, just checked, is replaced.
        if (::renameat(folder, old_.c_str(), folder, name) != 0)
            return false;
    } else {
        if (::renameat2(folder, old_.c_str(), folder, name, RENAME_EXCHANGE) != 0)
            return false;
        // The new file now under the temporary name, removed there; where another program changed the
        // name in between, the swap is undone and the old file keeps its temporary name.
        if (keyAt(old_.c_str()) != made_) {
            if (::renameat2(folder, old_.c_str(), folder, name, RENAME_EXCHANGE) == 0)
                return false;
            // Not undone: the old file is back at the name all the same, the other program's under
            // the temporary name, where it put it.
        } else if (::unlinkat(folder, old_.c_str(), 0) != 0) {
            old_.swap(newLeft_);
            old_.clear();
            return false;
        }
    }
    old_.clear();
    SyncFolderAfterPutBack();
    return true;
}

void FileReplacement::SyncFolderAfterPutBack() const noexcept {
    try {
        SyncFolder();
    } catch (...) {
        // The names are right as the system sees them; a power cut may still find the run's.
    }
}

void FileReplacement::DropOld() {
    if (old_.empty())
        return;
    if (::unlinkat(place_.folder.Get(), old_.c_str(), 0) != 0)
        ThrowFor(errno);
    old_.clear();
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

struct ReplacementLock::Held {
    std::vector<FileDescriptor> folders;  // each locked; closing lets it go
};

ReplacementLock::ReplacementLock(const std::vector<const FileReplacement*>& replacements)
    : held_(std::make_unique<Held>()) {
    // The texts named and on the disk before the lock is taken, so that the lock is held for the renames
    // and the folders' syncs alone. A text the old file already holds replaces nothing: it needs no name
    // and no sync.
    for (const FileReplacement* replacement : replacements) {
        if (replacement && (!replacement->temporary_.empty() || replacement->unnamed_) &&
            !replacement->SameAsOld()) {
            replacement->NameTemporary();
            replacement->SyncTemporary();
        }
    }
    // Each folder once, and all in one order (by device and inode), so that two runs waiting for each
    // other's folders cannot both wait.
    std::vector<std::tuple<dev_t, ino_t, int>> folders;
    for (const FileReplacement* replacement : replacements) {
        struct stat st {};
        if (replacement && ::fstat(replacement->place_.folder.Get(), &st) == 0)
            folders.emplace_back(st.st_dev, st.st_ino, replacement->place_.folder.Get());
    }
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end(),
                              [](const auto& a, const auto& b) {
                                  return std::get<0>(a) == std::get<0>(b) && std::get<1>(a) == std::get<1>(b);
                              }),
                  folders.end());
    // Polled rather than waited for, so that the wait has a bound without a timer or another thread;
    // the pauses grow so that a run holding the lock for a moment is followed closely.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(LockWaitSeconds);
    for (const auto& [device, inode, folder] : folders) {
        FileDescriptor opened = OpenFolderForReading(folder);
        if (opened.Get() < 0)
            continue;
        const Clock::time_point waitStart = Clock::now();
        std::chrono::milliseconds pause(1);
        bool told = false;
        for (;;) {
            if (::flock(opened.Get(), LOCK_EX | LOCK_NB) == 0) {
                held_->folders.push_back(std::move(opened));
                break;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                break;  // a file system without locks
            const Clock::time_point now = Clock::now();
            if (now >= deadline)
                throw EInOutError(CodeLockViolation, EWOULDBLOCK);
            if (!told && now - waitStart >= std::chrono::seconds(1)) {
                told = true;
                if (lockWaitNotice) {
                    char name[PATH_MAX];
                    const std::string link = "/proc/self/fd/" + std::to_string(opened.Get());
                    const ssize_t n = ::readlink(link.c_str(), name, sizeof name);
                    lockWaitNotice(n > 0 && n < static_cast<ssize_t>(sizeof name)
                                       ? std::string(name, static_cast<std::size_t>(n))
                                       : std::string("."));
                }
            }
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
}

ReplacementLock::~ReplacementLock() = default;

void InstallSignalCleanup() {
    const sigset_t signals = EndingSignals();
    for (int signal = 1; signal < _NSIG; ++signal) {
        if (sigismember(&signals, signal) != 1 ||
            ::sigaction(signal, nullptr, &previousActions[signal]) != 0 ||
            previousActions[signal].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_sigaction = RemoveTemporariesAndEnd;
        action.sa_flags = SA_SIGINFO;
        action.sa_mask = signals;
        ::sigaction(signal, &action, nullptr);
    }
}

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t held = EndingSignals();
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    if (held_)
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace tabulix
