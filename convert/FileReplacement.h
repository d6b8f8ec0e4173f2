#pragma once
// Replacing a file without ever losing it: the new text goes to a temporary file beside the file (beside
// a link's target), which is renamed over it only once complete, so a failure leaves the old file byte
// for byte and creates none. Everything is done relative to the folder, open, so that a path as long as
// the system takes still works with the longer temporary name.

#include <sys/stat.h>
#include <optional>
#include <string>

#include "convert/FileDescriptor.h"

namespace tabulix {

// Where the file a path names lives once its symbolic links are followed: the folder, open, and the name
// in it.
struct FilePlace {
    FileDescriptor folder;  // opened as a path only, for the calls relative to it
    std::string name;       // a name in folder that is no symbolic link, or not yet taken
    bool exists = false;
    struct stat st {};  // when it exists
};

// Follows path's links to the end. Nothing when the path (or a link's text) names no file in a folder:
// it ends in "/", ".", or "..". Throws EInOutError, with the codes of creating path, when a folder on
// the way cannot be opened or a link cannot be read.
std::optional<FilePlace> PlaceOf(const std::string& path);

// The place where a text for path is to be written through a temporary file: an existing regular file,
// or (with newNames) a name not yet taken. Nothing for other files (devices, pipes, folders), and where
// the place found is not the file that opening path reaches (a kernel's link to an unnamed file): such
// a path is written directly. Throws EInOutError as PlaceOf does.
std::optional<FilePlace> ReplaceablePlace(const std::string& path, bool newNames);

class FileReplacement {
  public:
    // Creates the temporary file beside place's file: for a new file with the usual mode (0666 less the
    // umask, or the folder's default ACL), for an existing one with its mode, and its owner where that
    // may be given. An existing file that may not be written is not replaced either. Throws EInOutError
    // with the codes of creating path.
    FileReplacement(FilePlace place, const std::string& path);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // An uncommitted temporary file is removed.
    ~FileReplacement();

    // The temporary file, open for writing; once.
    FileDescriptor TakeDescriptor();
    // Whether the closed temporary file holds exactly the bytes of the existing file it would replace.
    // False where the file is new, or where either cannot be read.
    bool SameAsOld() const noexcept;
    // Removes the temporary file and leaves the file as it is, its times included.
    void Discard() noexcept;
    // Puts the closed temporary file in place of the file. When undoable, the old file is kept under a
    // temporary name until DropOld() or PutBack(). Throws EInOutError when the rename fails, everything
    // as it was.
    void Commit(bool undoable);
    // After an undoable commit: puts the old file back (or removes the new one, where there was none);
    // where that fails, the old file keeps its temporary name.
    void PutBack() noexcept;
    void DropOld() noexcept;

  private:
    friend void RemovePendingTemporaries() noexcept;
    void RemoveTemporary() noexcept;

    FilePlace place_;
    std::string temporary_;  // the temporary file's name in place_.folder while it holds one
    FileDescriptor fd_;
    // The old file's temporary name while a commit may still be undone; empty where there was none.
    // Never removed but by DropOld(): until then it may be the only name the old file has.
    std::string old_;
};

// Removes the temporary files of the replacements not yet committed, with only the calls a signal
// handler may make: for a program that ends on a signal.
void RemovePendingTemporaries() noexcept;

}  // namespace tabulix
