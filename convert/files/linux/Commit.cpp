// The Linux side's commit: the temporary file renamed onto a name found free (never over a file that
// took it since), or swapped with the old file in one step (renameat2's RENAME_EXCHANGE), the new file
// given the permissions of what the swap moved away; on a file system that cannot swap, the old file
// moved aside first. And the put-back, which moves back only the very files the commit moved.

#include "convert/files/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "convert/Errors.h"
#include "convert/files/linux/FileSteps.h"
#include "convert/files/linux/PendingTemporaries.h"
#include "convert/files/linux/Permissions.h"

namespace tabulix {

using namespace linux_files;

void FileReplacement::Commit(bool undoable) {
    // Where ReplacementLock found the old text here, or took none: named and synced now, under the lock.
    NameTemporary();
    SyncTemporary();
    const SignalsHeld held;
    // The new file as the put-back will know it at the name.
    struct stat made {};
    if (::fstat(kept_.Get(), &made) != 0)
        ThrowFor(errno);
    made_ = KeyOf(made);
    for (int look = 0;; ++look) {
        if (look == MaxLooks)
            ThrowFor(EAGAIN);
        if (place_.exists ? ReplaceOld(undoable) : TakeFreeName())
            break;
        // Another file (or none) has come to stand at the name since it was checked: that one is taken.
        if (!CheckAgain())
            ThrowFor(EEXIST);
    }
    FinishCommit(undoable);
}

bool FileReplacement::TakeFreeName() {
    const int folder = place_.folder.Get();
    const char* name = place_.name.c_str();
    // Never over a file that took the name since it was found free: that one is checked.
    if (::renameat2(folder, temporary_.c_str(), folder, name, RENAME_NOREPLACE) == 0) {
        ForgetTemporary();
        return true;
    }
    if (errno == EINVAL) {
        // A file system that cannot tell (NFS): looked at first.
        struct stat taken {};
        if (::fstatat(folder, name, &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
            if (::renameat(folder, temporary_.c_str(), folder, name) != 0)
                ThrowFor(errno);
            ForgetTemporary();
            return true;
        }
        errno = EEXIST;
    }
    if (errno != EEXIST)
        ThrowFor(errno);
    return false;
}

bool FileReplacement::ReplaceOld(bool undoable) {
    // The permissions the old file has now that the text is complete, not those it had as the run
    // began: a change made meanwhile is kept.
    if (!TakePermissions())
        return false;
    const int folder = place_.folder.Get();
    // Swapped in one step, the old file taking the temporary name: the file's name is never
    // missing, and where the old file may not be moved nothing has changed.
    if (::renameat2(folder, temporary_.c_str(), folder, place_.name.c_str(), RENAME_EXCHANGE) == 0) {
        old_ = temporary_;
        ForgetTemporary();
        swapped_ = true;
        // Until it is looked at, the file checked is taken as the one moved: the put-back moves
        // back only what it finds to be that file.
        moved_ = place_.key;
        CheckMovedAway();
        return true;
    }
    if (errno == ENOENT)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        ThrowFor(errno);
    return MoveAsideAndReplace(undoable);
}

void FileReplacement::CheckMovedAway() {
    const int folder = place_.folder.Get();
    // What held the name at that moment now stands under the temporary name, where nothing else
    // goes. Where its permissions changed since the last look (or another program had put
    // another file there since the check), the new file takes them as they were at the swap.
    struct stat displaced {};
    if (::fstatat(folder, old_.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) != 0)
        FailAfterSwap(errno);
    moved_ = KeyOf(displaced);
    try {
        // Another program's folder, link or other file is not replaced: what it put there goes
        // back to the name.
        if (!S_ISREG(displaced.st_mode))
            ThrowFor(EEXIST);
        const bool checked = KeyOf(displaced) == place_.key;
        if (!checked)
            RefuseAnotherUsersFile(folder, displaced, path_);
        const KeptPermissions atTheSwap = PermissionsOf(folder, old_, KeyOf(displaced));
        if (!checked || atTheSwap != *given_) {
            GivePermissions(atTheSwap, kept_.Get());
            *given_ = atTheSwap;
        }
        Found(place_, displaced);
    } catch (const PlaceChanged&) {
        FailAfterSwap(EAGAIN);
    } catch (...) {
        PutBack();
        throw;
    }
}

bool FileReplacement::MoveAsideAndReplace(bool undoable) {
    const int folder = place_.folder.Get();
    const char* name = place_.name.c_str();
    // A file system that cannot swap (NFS): the file is looked at first, and where the commit may
    // have to be undone the old file is moved aside, never over another file.
    struct stat now {};
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || KeyOf(now) != place_.key)
        return false;
    if (undoable) {
        old_ = MakeTemporaryBeside(place_.name, path_, [&](const std::string& candidate) {
            return ::renameat2(folder, name, folder, candidate.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        });
        moved_ = KeyOf(now);
    }
    if (::renameat(folder, temporary_.c_str(), folder, name) != 0) {
        const int err = errno;
        if (!old_.empty())
            PutBack();
        ThrowFor(err);
    }
    ForgetTemporary();
    return true;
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
        return KeyOf(st);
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
    const bool ours = taken && made_ == KeyOf(st);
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

}  // namespace tabulix
