// The Windows side's lock: runs writing into one folder take turns as on Linux, but by a named mutex
// for the folder in place of a lock on the folder itself (Windows has none on folders): its name is made
// of the folder's volume serial and file index, the same for every spelling of the folder, in the Global
// namespace so that runs in every session take turns. A mutex of that name made by another user, which
// this one may not open, leaves the folder unlocked, as a file system without locks does on Linux.

#include "convert/files/FileReplacement.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "convert/Errors.h"
#include "convert/files/FolderPart.h"
#include "convert/files/windows/FileId.h"
#include "convert/files/windows/FullPath.h"
#include "convert/files/windows/WideText.h"

namespace tabulix {

namespace {

using Clock = std::chrono::steady_clock;

// The folder a replacement's file is in, as Windows opens it: "." for a bare name, "C:." for a drive's
// current folder.
std::string FolderOf(const std::string& path) {
    std::string folder = path.substr(0, NameStart(path));
    if (folder.empty() || folder.back() == ':')
        folder += '.';
    return folder;
}

// A folder as the notice names it: its full path without the last separator, but for a drive's root.
std::string ShownFolder(const std::string& folder) {
    std::string shown = Utf8FromWide(FullPathOf(WideFromUtf8(folder)));
    if (shown.size() > 1 && (shown.back() == '\\' || shown.back() == '/') && shown[shown.size() - 2] != ':')
        shown.pop_back();
    return shown;
}

// The mutex every run writing into the folder takes. Global, as a lock on the folder would be: a
// mutex of another session's namespace would not hold off a run there (a service, a scheduled task,
// another desktop session of the user). Making one there needs no privilege.
std::wstring LockNameOf(const WindowsFileId& folder) {
    wchar_t name[64];
    std::swprintf(name, std::size(name), L"Global\\tabulix-folder-%08lX-%016llX",
                  static_cast<unsigned long>(folder.volume), static_cast<unsigned long long>(folder.index));
    return name;
}

// Each folder once, and all in one order (by volume and index), so that two runs waiting for each
// other's folders cannot both wait; with its name, to tell. A folder that cannot be opened to look at
// goes unlocked.
std::vector<std::pair<WindowsFileId, std::string>> InLockOrder(const std::vector<std::string>& names) {
    std::vector<std::pair<WindowsFileId, std::string>> folders;
    for (const std::string& folder : names) {
        if (const std::optional<WindowsFileId> id = FileIdOfPath(folder))
            folders.emplace_back(*id, folder);
    }
    const auto order = [](const auto& a, const auto& b) {
        return std::tie(a.first.volume, a.first.index) < std::tie(b.first.volume, b.first.index);
    };
    std::sort(folders.begin(), folders.end(), order);
    folders.erase(std::unique(folders.begin(), folders.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  folders.end());
    return folders;
}

DWORD MillisecondsUntil(Clock::time_point end) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<DWORD>(std::max<decltype(left)>(left, 0));
}

// The folder's mutex, held; none where this user may not open it. Throws EInOutError with
// CodeLockViolation where another run holds it to the deadline.
HANDLE Lock(const WindowsFileId& folder, const std::string& folderName, Clock::time_point deadline) {
    // Only the rights to wait for it and let it go: a mutex another run of this user made grants
    // them; one of another user's, with that user's default security, does not, and is passed by.
    const HANDLE mutex =
        ::CreateMutexExW(nullptr, LockNameOf(folder).c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
    if (!mutex)
        return nullptr;
    // An abandoned mutex is held all the same: its run ended (was killed) while it held the folder,
    // as a killed run's lock goes with it on Linux. A holder that keeps it is told after a second,
    // and given up on at the bound, the mutexes already held let go as held_ goes.
    DWORD waited = ::WaitForSingleObject(mutex, std::min<DWORD>(1000, MillisecondsUntil(deadline)));
    if (waited == WAIT_TIMEOUT && Clock::now() < deadline) {
        if (lockWaitNotice) {
            try {
                lockWaitNotice(ShownFolder(folderName));
            } catch (...) {
                ::CloseHandle(mutex);
                throw;
            }
        }
        waited = ::WaitForSingleObject(mutex, MillisecondsUntil(deadline));
    }
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
        return mutex;
    ::CloseHandle(mutex);
    if (waited == WAIT_TIMEOUT)
        throw EInOutError(CodeLockViolation, ERROR_LOCK_VIOLATION);
    return nullptr;
}

}  // namespace

struct ReplacementLock::Held {
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        for (auto it = mutexes.rbegin(); it != mutexes.rend(); ++it) {
            ::ReleaseMutex(*it);
            ::CloseHandle(*it);
        }
    }
    std::vector<HANDLE> mutexes;  // owned by the thread that made the lock
};

ReplacementLock::ReplacementLock(const std::vector<const FileReplacement*>& replacements)
    : held_(std::make_unique<Held>()) {
    // The texts on the disk before the lock is taken, so that the lock is held for the renames alone. A
    // text the old file already holds replaces nothing and needs no flush.
    std::vector<std::string> names;
    for (const FileReplacement* replacement : replacements) {
        if (!replacement)
            continue;
        if (!replacement->temporary_.empty() && !replacement->SameAsOld())
            replacement->SyncTemporary();
        names.push_back(FolderOf(replacement->place_.name));
    }
    const std::vector<std::pair<WindowsFileId, std::string>> folders = InLockOrder(names);
    held_->mutexes.reserve(folders.size());
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(LockWaitSeconds);
    for (const auto& [folder, folderName] : folders) {
        if (const HANDLE mutex = Lock(folder, folderName, deadline))
            held_->mutexes.push_back(mutex);
    }
}

ReplacementLock::~ReplacementLock() = default;

}  // namespace tabulix
