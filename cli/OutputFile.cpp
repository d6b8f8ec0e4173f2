#include "cli/OutputFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <random>
#include <utility>

#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"

namespace tabulix::cli {

namespace {

// The temporary files a signal handler may have to remove: at most the output and its header. (The
// old files kept aside during a commit need none: signals are held back then.)
std::atomic<const PendingName*> pendingTemporaries[2];

// The signals whose default ends the program and that others send: an interrupted or timed-out build,
// a closed terminal or pipe, a limit of CPU time. Faults of the program itself (SIGSEGV and the like)
// are left to their default; SIGXFSZ is ignored instead, so that a write past the file size limit
// fails and the failure takes the usual way.
sigset_t CleanupSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                             SIGXCPU, SIGPIPE, SIGPOLL, SIGPWR, SIGSYS, SIGSTKFLT})
        sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
    return set;
}

// Holds the cleanup signals back while a temporary file is created and tracked, so that no signal can
// end the run between the two and leave an untracked file behind.
class CleanupSignalsHeld {
  public:
    CleanupSignalsHeld() {
        const sigset_t held = CleanupSignals();
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~CleanupSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
    CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

extern "C" void RemoveTemporariesAndDie(int signal) {
    for (auto& slot : pendingTemporaries) {
        if (const PendingName* pending = slot.load())
            ::unlinkat(pending->folder, pending->name, 0);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

[[noreturn]] void ThrowCreating(const std::string& path, int err) {
    throw EInOutError(CodeForOpenErrno(err, path, true), err);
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
    // The name is cut so that the added dot and suffix never make it too long where the output's fits.
    const std::string base = "." + name.substr(0, 200) + ".";
    for (int attempt = 0;; ++attempt) {
        std::string candidate = base + RandomSuffix();
        if (make(candidate))
            return candidate;
        if (errno != EEXIST || attempt == 100)
            ThrowCreating(path, errno);
    }
}

// The descriptor of an open standard output stream whose file path names: text for it goes through
// the stream, so that an append (">>") stays one.
FileDescriptor StreamOf(const struct stat& st) {
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat streamSt {};
        if (::fstat(stream, &streamSt) == 0 && streamSt.st_dev == st.st_dev && streamSt.st_ino == st.st_ino) {
            FileDescriptor fd(::fcntl(stream, F_DUPFD_CLOEXEC, 0));
            if (fd.Get() < 0)
                ThrowForErrno();
            return fd;
        }
    }
    return FileDescriptor();
}

}  // namespace

void InstallSignalCleanup() {
    std::signal(SIGXFSZ, SIG_IGN);
    const sigset_t signals = CleanupSignals();
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        struct sigaction previous {};
        if (sigismember(&signals, signal) != 1 || ::sigaction(signal, nullptr, &previous) != 0 ||
            previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndDie;
        action.sa_mask = signals;
        ::sigaction(signal, &action, nullptr);
    }
}

OutputFile::OutputFile(const std::string& path) {
    if (path == "-") {
        text_ = std::make_unique<TextOutputFile>(FileDescriptor(STDOUT_FILENO));
        return;
    }
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        ThrowCreating(path, errno);
    if (exists) {
        if (FileDescriptor stream = StreamOf(st); stream.Get() >= 0) {
            text_ = std::make_unique<TextOutputFile>(std::move(stream));
            return;
        }
    }
    if (!exists || S_ISREG(st.st_mode))
        place_ = PlaceOf(path);
    // Where the place found is not the file the path opens (a kernel's link to a deleted or unnamed
    // file), or no plain file, the text goes where opening the path puts it.
    if (place_ && (place_->exists != exists ||
                   (exists && (place_->st.st_dev != st.st_dev || place_->st.st_ino != st.st_ino))))
        place_.reset();
    if (!place_) {
        text_ = std::make_unique<TextOutputFile>(path);
        return;
    }
    const int folder = place_->folder.Get();
    const std::string& name = place_->name;
    // Writing in place would fail on a read-only file; replacing it must not succeed there either.
    if (exists && ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowCreating(path, errno);

    // A new file gets the usual mode (0666 less the umask, or the folder's default ACL); a replaced one
    // keeps its own, and its owner where that may be given.
    FileDescriptor fd;
    MakeTemporaryBeside(name, path, [&](const std::string& candidate) {
        const CleanupSignalsHeld held;
        fd = FileDescriptor(::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                     exists ? 0600 : 0666));
        if (fd.Get() < 0)
            return false;
        temporary_.Set(folder, candidate);
        return true;
    });
    if (exists) {
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            [[maybe_unused]] const int owned = ::fchown(fd.Get(), st.st_uid, st.st_gid);
        }
        if (::fchmod(fd.Get(), st.st_mode & 07777) != 0) {
            ThrowForErrno();
        }
    }
    text_ = std::make_unique<TextOutputFile>(std::move(fd));
}

void OutputFile::Commit(bool undoable) {
    if (!place_)
        return;
    const int folder = place_->folder.Get();
    const char* name = place_->name.c_str();
    if (undoable && place_->exists) {
        // Swapped in one step, the old file taking the temporary name: the output's name is never
        // missing, and where the old file may not be moved nothing has changed.
        if (::renameat2(folder, temporary_.Name().c_str(), folder, name, RENAME_EXCHANGE) == 0) {
            old_ = temporary_.Name();
            temporary_.Forget();
            return;
        }
        if (errno != EINVAL && errno != ENOSYS)
            ThrowForErrno();
        // A file system that cannot swap: the old file is moved aside first.
        old_ = MakeTemporaryBeside(place_->name, place_->name, [&](const std::string& candidate) {
            struct stat taken {};
            if (::fstatat(folder, candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
                return false;
            }
            return ::renameat(folder, name, folder, candidate.c_str()) == 0;
        });
    }
    if (::renameat(folder, temporary_.Name().c_str(), folder, name) != 0) {
        const int err = errno;
        if (!old_.empty())
            PutBack();
        throw EInOutError(CodeForErrno(err), err);
    }
    temporary_.Forget();
}

void OutputFile::PutBack() noexcept {
    if (!place_)
        return;
    const int folder = place_->folder.Get();
    if (!place_->exists)
        ::unlinkat(folder, place_->name.c_str(), 0);
    else if (::renameat(folder, old_.c_str(), folder, place_->name.c_str()) == 0)
        old_.clear();
}

void OutputFile::DropOld() noexcept {
    if (!place_ || old_.empty())
        return;
    ::unlinkat(place_->folder.Get(), old_.c_str(), 0);
    old_.clear();
}

void OutputFile::Pending::Set(int folder, std::string name) {
    name_ = std::move(name);
    published_ = {folder, name_.c_str()};
    for (auto& slot : pendingTemporaries) {
        const PendingName* empty = nullptr;
        if (slot.compare_exchange_strong(empty, &published_))
            return;
    }
}

void OutputFile::Pending::Remove() noexcept {
    if (name_.empty())
        return;
    ::unlinkat(published_.folder, name_.c_str(), 0);
    Forget();
}

void OutputFile::Pending::Forget() noexcept {
    for (auto& slot : pendingTemporaries) {
        const PendingName* expected = &published_;
        slot.compare_exchange_strong(expected, nullptr);
    }
    name_.clear();
}

Replacement::Replacement() {
    const sigset_t held = CleanupSignals();
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

Replacement::~Replacement() {
    if (done_)
        return;
    for (auto it = committed_.rbegin(); it != committed_.rend(); ++it)
        (*it)->PutBack();
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void Replacement::Commit(OutputFile& output) {
    output.Commit(true);
    committed_.push_back(&output);
}

void Replacement::CommitLast(OutputFile& output) {
    output.Commit(false);
    committed_.push_back(&output);
}

void Replacement::Done() {
    for (OutputFile* output : committed_)
        output->DropOld();
    done_ = true;
}

}  // namespace tabulix::cli
