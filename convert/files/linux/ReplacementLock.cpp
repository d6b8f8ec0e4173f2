// The Linux side's lock: each folder of a run's replacements held by flock on the folder itself, in
// one order, waited for at most LockWaitSeconds in all.

#include "convert/files/FileReplacement.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>
#include <tuple>
#include <utility>

#include "convert/Errors.h"
#include "convert/files/linux/FileSteps.h"

namespace tabulix {

using namespace linux_files;

namespace {

using Clock = std::chrono::steady_clock;

// Each folder once, and all in one order (by device and inode), so that two runs waiting for each
// other's folders cannot both wait.
std::vector<int> InLockOrder(const std::vector<int>& folders) {
    std::vector<std::tuple<dev_t, ino_t, int>> ordered;
    for (const int folder : folders) {
        struct stat st {};
        if (::fstat(folder, &st) == 0)
            ordered.emplace_back(st.st_dev, st.st_ino, folder);
    }
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end(),
                              [](const auto& a, const auto& b) {
                                  return std::get<0>(a) == std::get<0>(b) && std::get<1>(a) == std::get<1>(b);
                              }),
                  ordered.end());
    std::vector<int> result;
    for (const auto& [device, inode, folder] : ordered)
        result.push_back(folder);
    return result;
}

// Tells lockWaitNotice the folder's name, as the kernel's link to it has it.
void TellWait(int folder) {
    if (!lockWaitNotice)
        return;
    char name[PATH_MAX];
    const std::string link = KernelLink(folder);
    const ssize_t n = ::readlink(link.c_str(), name, sizeof name);
    lockWaitNotice(n > 0 && n < static_cast<ssize_t>(sizeof name)
                       ? std::string(name, static_cast<std::size_t>(n))
                       : std::string("."));
}

// Locks the folder, open for reading; false where its file system has no locks. Polled rather than
// waited for, so that the wait has a bound without a timer or another thread; the pauses grow so that a
// run holding the lock for a moment is followed closely.
bool Lock(int folder, Clock::time_point deadline) {
    const Clock::time_point waitStart = Clock::now();
    std::chrono::milliseconds pause(1);
    bool told = false;
    for (;;) {
        if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return false;  // a file system without locks
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            throw EInOutError(CodeLockViolation, EWOULDBLOCK);
        if (!told && now - waitStart >= std::chrono::seconds(1)) {
            told = true;
            TellWait(folder);
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

}  // namespace

struct ReplacementLock::Held {
    std::vector<FileDescriptor> folders;  // each locked; closing lets it go
};

ReplacementLock::ReplacementLock(const std::vector<const FileReplacement*>& replacements)
    : held_(std::make_unique<Held>()) {
    // The texts named and on the disk before the lock is taken, so that the lock is held for the renames
    // and the folders' syncs alone. A text the old file already holds replaces nothing: it needs no name
    // and no sync.
    std::vector<int> folders;
    for (const FileReplacement* replacement : replacements) {
        if (!replacement)
            continue;
        if ((!replacement->temporary_.empty() || replacement->unnamed_) && !replacement->SameAsOld()) {
            replacement->NameTemporary();
            replacement->SyncTemporary();
        }
        folders.push_back(replacement->place_.folder.Get());
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(LockWaitSeconds);
    for (const int folder : InLockOrder(folders)) {
        FileDescriptor opened = OpenFolderForReading(folder);
        if (opened.Get() >= 0 && Lock(opened.Get(), deadline))
            held_->folders.push_back(std::move(opened));
    }
}

ReplacementLock::~ReplacementLock() = default;

}  // namespace tabulix
