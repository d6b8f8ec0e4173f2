// The replacement's steps both systems take the same way, in neutral terms; each system's own are in
// linux/ and windows/ (FileReplacement.cpp, Commit.cpp).

#include "convert/files/FileReplacement.h"

#include <utility>

#include "convert/Errors.h"

namespace tabulix {

FileReplacement::~FileReplacement() {
    RemoveTemporary();
}

FileDescriptor FileReplacement::TakeDescriptor() {
    return std::move(fd_);
}

void FileReplacement::Discard() {
    if (const int err = RemoveTemporary())
        throw EInOutError(CodeForSystemError(err), err);
}

void FileReplacement::FinishCommit(bool undoable) {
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
    // then, as the failure tells. (Windows keeps no old file where the commit is not to be undone.)
    if (!undoable) {
        try {
            DropOld();
        } catch (...) {
            PutBack();
            throw;
        }
    }
}

}  // namespace tabulix
