#include "convert/FileReplacement.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <utility>

#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"
#include "convert/FolderPart.h"

namespace tabulix {

namespace {

// As the system follows links: at most this many on one path.
constexpr int MaxLinks = 40;

[[noreturn]] void ThrowCreating(const std::string& path, int err) {
    throw EInOutError(CodeForOpenErrno(err, path, true), err);
}

// The replacements whose temporary files a signal handler may have to remove; a program writes at most
// a few files at a time.
std::atomic<const FileReplacement*> pendingTemporaries[4];

void Publish(const FileReplacement* pending) {
    for (auto& slot : pendingTemporaries) {
        const FileReplacement* empty = nullptr;
        if (slot.compare_exchange_strong(empty, pending))
            return;
    }
}

void Unpublish(const FileReplacement* pending) {
    for (auto& slot : pendingTemporaries) {
        const FileReplacement* expected = pending;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

// Holds every signal back while a temporary file is created and published, so that no handler can end
// the program between the two and leave a file nobody knows of.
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

std::string RandomSuffix() {
    static std::mt19937 generator{std::random_device{}()};
    constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix(8, ' ');
    for (char& c : suffix)
        c = letters[pick(generator)];
    return suffix;
}

// Tries make(name) with fresh temporary names beside name until one is not taken; returns the name
// made, or throws with the errno of the first other failure.
template <class Make>
std::string MakeTemporaryBeside(const std::string& name, const std::string& path, Make&& make) {
    // The name is cut so that the added dot and suffix never make it too long where the file's fits.
    // Appended rather than "." + ...: gcc 12 warns falsely (-Wrestrict) on that form at -O2.
    std::string base = ".";
    base += name.substr(0, 200);
    base += '.';
    for (int attempt = 0;; ++attempt) {
        std::string candidate = base + RandomSuffix();
        if (make(candidate))
            return candidate;
        if (errno != EEXIST || attempt == 100)
            ThrowCreating(path, errno);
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

}  // namespace

std::optional<FilePlace> PlaceOf(const std::string& path) {
    FilePlace place;
    place.folder = FileDescriptor(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (place.folder.Get() < 0)
        ThrowCreating(path, errno);
    if (!Step(place, path, path))
        return std::nullopt;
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
        char text[PATH_MAX];
        const ssize_t n = ::readlinkat(place.folder.Get(), place.name.c_str(), text, sizeof text);
        if (n < 0 || n == sizeof text)
            ThrowCreating(path, n < 0 ? errno : ENAMETOOLONG);
        if (n == 0 || !Step(place, std::string(text, static_cast<std::size_t>(n)), path))
            return std::nullopt;
    }
}

std::optional<FilePlace> ReplaceablePlace(const std::string& path, bool newNames) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        ThrowCreating(path, errno);
    if (exists ? !S_ISREG(st.st_mode) : !newNames)
        return std::nullopt;
    std::optional<FilePlace> place = PlaceOf(path);
    if (place && (place->exists != exists ||
                  (exists && (place->st.st_dev != st.st_dev || place->st.st_ino != st.st_ino))))
        return std::nullopt;
    return place;
}

FileReplacement::FileReplacement(FilePlace place, const std::string& path) : place_(std::move(place)) {
    const int folder = place_.folder.Get();
    const struct stat& old = place_.st;
    // Writing in place would fail on a read-only file; replacing it must not succeed there either.
    if (place_.exists && ::faccessat(folder, place_.name.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowCreating(path, errno);
    MakeTemporaryBeside(place_.name, path, [&](const std::string& candidate) {
        const SignalsHeld held;
        fd_ = FileDescriptor(::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                      place_.exists ? 0600 : 0666));
        if (fd_.Get() < 0)
            return false;
        temporary_ = candidate;
        Publish(this);
        return true;
    });
    if (place_.exists) {
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const int owned = ::fchown(fd_.Get(), old.st_uid, old.st_gid);
        }
        if (::fchmod(fd_.Get(), old.st_mode & 07777) != 0) {
            const int err = errno;
            RemoveTemporary();
            throw EInOutError(CodeForErrno(err), err);
        }
    }
}

FileReplacement::~FileReplacement() {
    RemoveTemporary();
}

FileDescriptor FileReplacement::TakeDescriptor() {
    return std::move(fd_);
}

bool FileReplacement::SameAsOld() const noexcept {
    if (!place_.exists || temporary_.empty())
        return false;
    const int folder = place_.folder.Get();
    const FileDescriptor fresh(::openat(folder, temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const FileDescriptor old(
        ::openat(folder, place_.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat freshSt {
    }, oldSt{};
    if (fresh.Get() < 0 || old.Get() < 0 || ::fstat(fresh.Get(), &freshSt) != 0 ||
        ::fstat(old.Get(), &oldSt) != 0 || !S_ISREG(oldSt.st_mode) || oldSt.st_dev != place_.st.st_dev ||
        oldSt.st_ino != place_.st.st_ino || oldSt.st_size != freshSt.st_size)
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

void FileReplacement::Discard() noexcept {
    RemoveTemporary();
}

void FileReplacement::Commit(bool undoable) {
    const int folder = place_.folder.Get();
    const char* name = place_.name.c_str();
    if (undoable && place_.exists) {
        // Swapped in one step, the old file taking the temporary name: the file's name is never
        // missing, and where the old file may not be moved nothing has changed.
        if (::renameat2(folder, temporary_.c_str(), folder, name, RENAME_EXCHANGE) == 0) {
            Unpublish(this);
            old_ = std::move(temporary_);
            temporary_.clear();
            return;
        }
        if (errno != EINVAL && errno != ENOSYS)
            ThrowForErrno();
        // A file system that cannot swap: the old file is moved aside first.
        old_ = MakeTemporaryBeside(place_.name, place_.name, [&](const std::string& candidate) {
            struct stat taken {};
            if (::fstatat(folder, candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
                return false;
            }
            return ::renameat(folder, name, folder, candidate.c_str()) == 0;
        });
    }
    if (::renameat(folder, temporary_.c_str(), folder, name) != 0) {
        const int err = errno;
        if (!old_.empty())
            PutBack();
        throw EInOutError(CodeForErrno(err), err);
    }
    Unpublish(this);
    temporary_.clear();
}

void FileReplacement::PutBack() noexcept {
    const int folder = place_.folder.Get();
    if (!place_.exists)
        ::unlinkat(folder, place_.name.c_str(), 0);
    else if (::renameat(folder, old_.c_str(), folder, place_.name.c_str()) == 0)
        old_.clear();
}

void FileReplacement::DropOld() noexcept {
    if (old_.empty())
        return;
    ::unlinkat(place_.folder.Get(), old_.c_str(), 0);
    old_.clear();
}

void FileReplacement::RemoveTemporary() noexcept {
    if (temporary_.empty())
        return;
    ::unlinkat(place_.folder.Get(), temporary_.c_str(), 0);
    Unpublish(this);
    temporary_.clear();
}

void RemovePendingTemporaries() noexcept {
    for (auto& slot : pendingTemporaries) {
        if (const FileReplacement* pending = slot.load())
            ::unlinkat(pending->place_.folder.Get(), pending->temporary_.c_str(), 0);
    }
}

}  // namespace tabulix
