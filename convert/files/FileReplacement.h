#pragma once
// Where a text for a path is written, by one rule for both programs, and replacing a file without ever
// losing it: the new text goes to a temporary file beside the file (beside a link's target), which is
// given the old file's permissions and renamed over it only once complete and on the disk, so a failure
// leaves the old file byte for byte and a power cut the old text or the new, whole. What is written is
// what was checked: where another file takes the name in between, the run looks again, and the new file
// takes the permissions of the file it does replace. Nothing existing is ever written in place. Everything is
// done relative to the folder, open, so that a path as long as the system takes still works with the longer
// temporary name.
//
// This is the file layer's interface, with no system's type in it. Each system's side is in files by
// job, the same names on both sides (linux/, windows/): OutputTarget.cpp (where a text goes: OpenOutput,
// the links followed, the target's checks), FileReplacement.cpp (the temporary file made and removed),
// Commit.cpp (the swap, the put-back), ReplacementLock.cpp (the folders' lock and its bounded wait),
// SignalCleanup.cpp (the temporary files a signal or a console event removes); linux/Permissions.cpp
// the permissions kept. FileReplacement.cpp beside this header holds the steps both sides share.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/files/FileDescriptor.h"
#include "convert/files/SignalCleanup.h"  // the signals a commit holds back, for its callers

namespace tabulix {

// Which file is which: device and inode on Linux, volume serial and file index on Windows.
struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileKey&) const = default;
};

// Where the file a path names lives once its symbolic links are followed: the folder, open, and the name
// in it. On Windows the folder is never open and the name is the whole path, resolved.
struct FilePlace {
    FileDescriptor folder;  // opened as a path only, for the calls relative to it
    std::string name;       // a name in folder that is no symbolic link, or not yet taken
    bool exists = false;
    // When it exists, as it was looked at (Linux; Windows looks at the file at the swap itself): which
    // file it is, and its owner and group.
    FileKey key;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

// Follows path's links to the end. Nothing when the path (or a link's text) names no file in a folder:
// it ends in "/", ".", or "..". Throws EInOutError, with the codes of creating path, when a folder on
// the way cannot be opened or a link cannot be read.
std::optional<FilePlace> PlaceOf(const std::string& path);

// How a name not yet taken is written. The window creates the file where it is named (a failed write
// leaves what reached it); the command line makes it through a temporary file, as it replaces one.
enum class NewFile { InPlace, ThroughTemporary };

class FileReplacement;
struct KeptPermissions;

// Where one text goes: an existing regular file (or, ThroughTemporary, a new name) through a temporary
// file; a new name (InPlace) created there and then, never over a file that took the name meanwhile;
// anything else (a device, a pipe) opened as it is, and a kernel's link to an open file (/proc/PID/fd)
// where it leads.
struct OutputTarget {
    FileDescriptor fd;                             // open for writing
    std::unique_ptr<FileReplacement> replacement;  // none for a direct write
    // For a file created in place: puts its text and its name on the disk, called once the text is
    // closed (a power cut before that may leave it partial). Empty for anything else, and where the
    // system's side does not sync.
    std::function<void()> syncClosed = {};
};

// Throws EInOutError with the codes of creating path, EPermissionsNotKept where the old file's
// permissions cannot be given to the new one, and EAGAIN where the file kept changing under the checks.
OutputTarget OpenOutput(const std::string& path, NewFile newFile);

class FileReplacement {
  public:
    // Creates the temporary file beside place's file: for a new file with the usual mode (0666 less the
    // umask, or the folder's default ACL); for an existing one with its owner and group, and open to
    // nobody else until Commit gives it the old file's permissions as they are then. An existing file
    // that may not be written, or whose owner the user cannot give a file, is not replaced either. On
    // Linux the file has no name until its text is complete (ReplacementLock or Commit gives it one),
    // where the file system allows: a run killed while it writes leaves nothing. Use OpenOutput.
    FileReplacement(FilePlace place, std::string path);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // An uncommitted temporary file is removed.
    ~FileReplacement();

    // The temporary file, open for writing; once.
    FileDescriptor TakeDescriptor();
    // Whether the closed temporary file holds exactly the bytes of the existing file it would replace.
    // False where the file is new, or where either cannot be read.
    bool SameAsOld() const noexcept;
    // Removes the temporary file and leaves the file as it is, its times included. Throws EInOutError
    // where the temporary file cannot be removed: it is left under LeftTemporary().
    void Discard();
    // Puts the closed temporary file in place of the file, the signals held back meanwhile; never over
    // a file other than one whose permissions it was given, and those as the file has them at the swap:
    // its owner and group, extended attributes (its ACL among them) and mode, a change made during the
    // run kept. Its text is on the disk before it takes the name (synced here unless ReplacementLock
    // did it), and the folder after, so that a power cut
    // leaves the old text or the new one, whole. When undoable, the old file is kept under
    // a temporary name until DropOld() or PutBack(); otherwise it is dropped here. Throws EInOutError
    // when a step fails, the old file put back (PutBack()) where it had been swapped out: everything as
    // it was, but where the put-back fails (OldName(), NewLeft()); and as OpenOutput does where the
    // file changed and cannot be checked again.
    void Commit(bool undoable);
    // After a commit: puts back what the commit moved away from the name (or removes the new file,
    // where the name was free), each checked to be the very file the commit moved before it is moved
    // again, never a file another program has put there since. True where all is as it was; otherwise
    // the old file keeps its temporary name (OldName()) and the new text may be left (NewLeft()).
    bool PutBack() noexcept;
    // Removes the old file's temporary name. Throws EInOutError where that fails: the new file is in
    // place, the old one is left under OldName().
    void DropOld();
    // The old file's temporary name, in the folder of the file, while it has one.
    const std::string& OldName() const noexcept { return old_; }
    // Where a put-back could not remove the new file: the name (the file's own, or a temporary one)
    // under which the new text is left; empty otherwise.
    const std::string& NewLeft() const noexcept { return newLeft_; }
    // The temporary file's name where its removal failed; empty otherwise.
    const std::string& LeftTemporary() const noexcept { return leftTemporary_; }

  private:
    friend class ReplacementLock;
    // Takes another file that has come to stand at the name since it was checked (or its going); false
    // where none can be taken (no regular file). The new file gets its permissions at the swap.
    bool CheckAgain();
    // 0, or the system's error of a failed removal, the name then kept in leftTemporary_.
    int RemoveTemporary() noexcept;
    // The temporary file has taken the name: nothing is left to remove.
    void ForgetTemporary() noexcept;
    // Puts the temporary file's text on the disk, once.
    void SyncTemporary() const;
    // Puts the folder's names on the disk, after a rename.
    void SyncFolder() const;
    // The commit's end, the same on both systems: the rename on the disk, and the old file dropped where
    // the commit is not to be undone; where either fails, the commit is undone.
    void FinishCommit(bool undoable);

    // Linux's steps (linux/FileReplacement.cpp, Commit.cpp, Permissions.cpp).
    // Gives the temporary file the permissions the old file has now, and looks again until they are
    // those it was given; false where the name no longer holds the old file.
    bool TakePermissions();
    // The constructor's two ways to make the temporary file: without a name, false where the file system
    // makes none; or under its temporary name.
    bool CreateUnnamedTemporary();
    void CreateNamedTemporary();
    // Gives a temporary file without a name its temporary name, once its text is complete; nothing for
    // one that has it.
    void NameTemporary() const;
    FileDescriptor OpenTemporaryForReading() const;
    // The commit's renames: onto a name found free, or over the old file (swapped with it in one step,
    // or, where the file system cannot swap, after moving it aside). False where the name has changed
    // and is to be looked at again.
    bool TakeFreeName();
    bool ReplaceOld(bool undoable);
    bool MoveAsideAndReplace(bool undoable);
    // After the swap: takes the permissions of what the swap moved away, or puts it back and throws.
    void CheckMovedAway();
    // A step after the swap failed with err: puts back, and throws for err.
    [[noreturn]] void FailAfterSwap(int err);
    // After a put-back, its rename on the disk where it can be put there.
    void SyncFolderAfterPutBack() const noexcept;

    // Windows' steps (windows/Commit.cpp): as Linux's, the last look telling its failure as it is.
    bool TakeFreeName(bool lastLook);
    bool ReplaceOld(bool undoable, bool lastLook);
    // Keeps the old file under a second name before it is replaced, where undoable; whether as a link.
    bool KeepOldName(bool undoable);

    FilePlace place_;
    std::string path_;  // as given, for the codes of failures
    // The temporary file's name in place_.folder while it holds one, and where the signal handler finds
    // it: mutable, as a file without a name is given one by ReplacementLock, which changes no text.
    mutable std::string temporary_;
    mutable int pending_ = -1;
    mutable bool unnamed_ = false;  // the temporary file has no name yet: nothing to remove but to close
    FileDescriptor fd_;
    FileDescriptor kept_;  // the temporary file, open as long as the object
    // The old file's temporary name while a commit may still be undone; empty where there was none.
    // Never removed but by DropOld(): until then it may be the only name the old file has.
    std::string old_;
    mutable bool synced_ = false;  // the temporary file's text is on the disk
    // The permissions the temporary file was given last; held as shared, which needs no complete type
    // where the object ends (the type is the Linux side's alone).
    std::shared_ptr<KeptPermissions> given_;
    // What the commit moved away from the name, put back only while it still stands under old_, and the
    // new file, moved away only while it still stands at the name (each where the system can tell);
    // whether the two were swapped in one step (else the old file was moved aside first).
    std::optional<FileKey> moved_, made_;
    bool swapped_ = false;
    std::string newLeft_;
    std::string leftTemporary_;
};

// Told with the folder's name (absolute) where a run has waited a second for another program that holds
// a folder's lock, once for each such folder; the command line says so on standard error. None is told
// where it is empty.
inline std::function<void(const std::string& folder)> lockWaitNotice;

// How long a run waits for another program holding a folder's lock before it gives up.
inline constexpr int LockWaitSeconds = 30;

// Holds other runs off the folders of these replacements (with every run of either program) while it
// lives, so that runs writing the same files one after the other never mix their files. First puts on
// the disk the temporary files' texts that are to replace an old one (not those that hold the old
// text), so that runs into one folder never wait for each other's disk writes. Waits for a run holding
// one, at most LockWaitSeconds in all, telling lockWaitNotice after a second; then throws EInOutError
// with CodeLockViolation and EWOULDBLOCK, everything as it was. A folder that cannot be opened for
// reading, or a file system without locks, goes unlocked. It ends on the thread that made it (on
// Windows the hold is that thread's).
class ReplacementLock {
  public:
    explicit ReplacementLock(const std::vector<const FileReplacement*>& replacements);
    ReplacementLock(const ReplacementLock&) = delete;
    ReplacementLock& operator=(const ReplacementLock&) = delete;
    ~ReplacementLock();

  private:
    // The folders held, as each system holds them (open folders with their locks on POSIX, named
    // mutexes on Windows), let go as it ends.
    struct Held;
    std::unique_ptr<Held> held_;
};

}  // namespace tabulix
