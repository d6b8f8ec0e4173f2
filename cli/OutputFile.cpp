#include "cli/OutputFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <random>
#include <utility>

#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"

namespace tabulix::cli {

namespace {

// The temporary files a signal handler may have to remove: at most the output and its header.
std::atomic<const char*> pendingTemporaries[2];

void Track(const char* path) {
    for (auto& slot : pendingTemporaries) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path))
            return;
    }
}

void Untrack(const char* path) {
    for (auto& slot : pendingTemporaries) {
        const char* expected = path;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

constexpr int CleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Holds the cleanup signals back while a temporary file is created and tracked, so that no signal can
// end the run between the two and leave an untracked file behind.
class CleanupSignalsHeld {
  public:
    CleanupSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : CleanupSignals)
            sigaddset(&held, signal);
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
        if (const char* path = slot.load())
            ::unlink(path);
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

}  // namespace

void InstallSignalCleanup() {
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int signal : CleanupSignals) {
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

OutputFile::OutputFile(const std::string& path) {
    if (path == "-") {
        text_ = std::make_unique<TextOutputFile>(FileDescriptor(STDOUT_FILENO));
        return;
    }
    const bool hasName = !path.empty() && path.back() != '/';
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        ThrowCreating(path, errno);
    struct stat link {};
    const bool danglingLink = !exists && ::lstat(path.c_str(), &link) == 0;
    if (!hasName || danglingLink || (exists && !S_ISREG(st.st_mode))) {
        text_ = std::make_unique<TextOutputFile>(path);
        return;
    }
    // Writing in place would fail on a read-only file; replacing it must not succeed there either.
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowCreating(path, errno);

    // Through a symbolic link the link stays and its target gets the text.
    target_ = path;
    if (exists && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code failed;
        target_ = std::filesystem::canonical(path, failed).string();
        if (failed)
            ThrowCreating(path, failed.value());
    }
    const auto targetSlash = target_.rfind('/');
    const std::string folder = targetSlash == std::string::npos ? "" : target_.substr(0, targetSlash + 1);
    // The name is cut so that the added dot and suffix never make it too long where the output's fits.
    const std::string name = target_.substr(targetSlash == std::string::npos ? 0 : targetSlash + 1, 200);

    // A new file gets the usual mode (0666 less the umask, or the folder's default ACL); a replaced one
    // keeps its own, and its owner where that may be given.
    FileDescriptor fd;
    for (int attempt = 0; fd.Get() < 0; ++attempt) {
        const std::string candidate = folder + "." + name + "." + RandomSuffix();
        int err = 0;
        {
            const CleanupSignalsHeld held;
            fd = FileDescriptor(
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666));
            err = errno;
            if (fd.Get() >= 0)
                temporary_.Set(candidate);
        }
        if (fd.Get() < 0 && (err != EEXIST || attempt == 100))
            ThrowCreating(path, err);
    }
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

void OutputFile::Commit() {
    if (temporary_.Path().empty())
        return;
    if (::rename(temporary_.Path().c_str(), target_.c_str()) != 0) {
        ThrowForErrno();
    }
    temporary_.Forget();
}

void OutputFile::Pending::Set(std::string path) {
    path_ = std::move(path);
    Track(path_.c_str());
}

void OutputFile::Pending::Remove() {
    if (path_.empty())
        return;
    ::unlink(path_.c_str());
    Forget();
}

void OutputFile::Pending::Forget() {
    Untrack(path_.c_str());
    path_.clear();
}

}  // namespace tabulix::cli
