// The Windows side's commit: the temporary file put in the file's place by ReplaceFileW, which keeps the
// old file's attributes, security and creation time, or, for a new name, by MoveFileExW without
// replacing, so that a file that took the name meanwhile is never written over unlooked at (it is
// replaced as one found there, if it may be written). An undoable commit keeps the old file under a
// temporary name (a second link to it, where the file system has links) until DropOld() or PutBack().
// Undoing a commit checks what it did: renaming one name of a file onto another of the same file
// "succeeds" and removes nothing, so a second name that is still there afterwards is removed, or kept in
// old_ for the caller to tell. It moves the old file back only while its second name is still that file
// (volume and file index), and only over the run's own new file, never over one another program put at
// the name.

#include "convert/files/FileReplacement.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "convert/Errors.h"
#include "convert/files/SignalCleanup.h"
#include "convert/files/windows/Descriptor.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/FileId.h"
#include "convert/files/windows/FileSteps.h"
#include "convert/files/windows/WideText.h"

namespace tabulix {

using namespace windows_files;

namespace {

// The old file, open for deletion until its replacement is done (every sharing allowed, as ReplaceFileW
// opens it itself), so that no other program can open it meanwhile without letting it be renamed; none
// where the name is free. Throws where it may not be replaced now: read-only since it was checked, or
// held open by another program that does not let it be deleted (an editor, a viewer), which would
// stop ReplaceFileW half-way (wine's after making a temporary file of its own, which it leaves).
Handle HoldForReplacement(const std::wstring& target) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw EInOutError(CodeAccessDenied, ERROR_ACCESS_DENIED);
    Handle h(::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        ThrowForLastError();
    return h;
}

// The temporary files wine's ReplaceFileW makes in the file's folder ("rfXXXX.tmp", by
// GetTempFileNameW) to move the old file out of the way; Windows' own makes none.
std::vector<std::wstring> SystemTemporariesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE find = ::FindFirstFileW((folder + L"rf*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.emplace_back(found.cFileName);
    while (::FindNextFileW(find, &found));
    ::FindClose(find);
    return names;
}

// After a failed ReplaceFileW: removes the temporary files it made and left (empty, or holding the old
// file, which its second name keeps), those that were there before it excepted.
void RemoveSystemTemporaries(const std::wstring& folder, const std::vector<std::wstring>& before,
                             const std::optional<WindowsFileId>& old) noexcept {
    try {
        for (const std::wstring& name : SystemTemporariesIn(folder)) {
            if (std::find(before.begin(), before.end(), name) != before.end())
                continue;
            const std::wstring path = folder + name;
            WIN32_FILE_ATTRIBUTE_DATA data{};
            const bool empty = ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
                               data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
            if (empty || (old && FileAt(path) == old))
                ::DeleteFileW(path.c_str());
        }
    } catch (const std::bad_alloc&) {
        // No memory for the names: they are left.
    }
}

}  // namespace

void FileReplacement::Commit(bool undoable) {
    // Where ReplacementLock found the old text here, or took none: flushed now, under the lock.
    SyncTemporary();
    const EndingSignalsHeld held;
    fd_ = FileDescriptor();
    // The new file as the put-back will know it at the name; where Windows cannot tell, the put-back
    // takes the file at the name for it.
    try {
        const WindowsFileId made = FileIdOf(HandleOf(kept_.Get()));
        made_ = FileKey{made.volume, made.index};
    } catch (const EInOutError&) {
    }
    // No handle of this program's may stand in the way of the rename.
    kept_ = FileDescriptor();
    for (int look = 1;; ++look) {
        // Past the last look (another program renaming files over the name in a loop), the failure is
        // told as it is.
        const bool last = look == MaxLooks;
        if (place_.exists ? ReplaceOld(undoable, last) : TakeFreeName(last))
            break;
    }
    ForgetTemporary();
    // MoveFileExW wrote its rename through; ReplaceFileW's is put on the disk here.
    FinishCommit(undoable);
}

bool FileReplacement::TakeFreeName(bool lastLook) {
    // Never over a file that took the name since it was found free (another run's): that one is
    // checked, and replaced as one found there.
    if (::MoveFileExW(WideFromUtf8(temporary_).c_str(), WideFromUtf8(place_.name).c_str(),
                      MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD error = ::GetLastError();
    if ((error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) || lastLook || !CheckAgain())
        throw EInOutError(CodeForWindowsError(error), static_cast<int>(error));
    return false;
}

bool FileReplacement::KeepOldName(bool undoable) {
    // The old file is kept under a second name, a link made before the replacement, which keeps it
    // once replaced: under wine, a ReplaceFileW that moves the old file to a backup name fails
    // whenever another program has the file open at that moment, even only to look at it (another
    // run checking its output), and one that only replaces does not. Where the file system has no
    // links, the name is only taken, and ReplaceFileW puts the old file under it.
    bool linked = false;
    if (!undoable)
        return linked;
    const std::wstring target = WideFromUtf8(place_.name);
    old_ = MakeTemporaryBeside(place_.name, [&](const std::string& candidate) -> DWORD {
        const std::wstring wide = WideFromUtf8(candidate);
        if (::CreateHardLinkW(wide.c_str(), target.c_str(), nullptr)) {
            linked = true;
            return 0;
        }
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return error;
        return ::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES ? 0 : ERROR_FILE_EXISTS;
    });
    return linked;
}

bool FileReplacement::ReplaceOld(bool undoable, bool lastLook) {
    const std::wstring target = WideFromUtf8(place_.name);
    const std::wstring temporary = WideFromUtf8(temporary_);
    Handle hold = HoldForReplacement(target);
    if (!hold) {
        // The file went since it was checked: the name is taken as a free one.
        if (lastLook || !CheckAgain())
            throw EInOutError(CodeFileNotFound, ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::optional<WindowsFileId> oldFile;
    try {
        oldFile = FileIdOf(hold.Get());
        moved_ = FileKey{oldFile->volume, oldFile->index};
    } catch (const EInOutError&) {
        // Not told apart: wine's temporary files are removed only where empty, and the put-back
        // takes the file under the old file's second name for it.
    }
    const bool linked = KeepOldName(undoable);
    const std::wstring backup = undoable ? WideFromUtf8(old_) : std::wstring();
    // ReplaceFileW keeps them on Windows; wine's does not, so they are given again.
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const std::wstring folder = FolderPartOf(target);
    const std::vector<std::wstring> systemTemporaries = SystemTemporariesIn(folder);
    if (!::ReplaceFileW(target.c_str(), temporary.c_str(), undoable && !linked ? backup.c_str() : nullptr,
                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        const DWORD error = ::GetLastError();
        // First let go of the old file: a name of it removed while it is open stays until then.
        hold.Close();
        RemoveSystemTemporaries(folder, systemTemporaries, oldFile);
        if (undoable) {
            // Nothing was replaced: should the file's own name have gone in the failure, the old
            // file gets it back from its other name, and that name goes.
            if (NameFree(target))
                ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
            RemoveSecondName(backup, target);
            if (NameFree(backup))
                old_.clear();
        }
        // The file went since it was checked: the name is taken as a free one.
        if (error == ERROR_FILE_NOT_FOUND && old_.empty() && !lastLook && CheckAgain())
            return false;
        throw EInOutError(CodeForWindowsError(error), static_cast<int>(error));
    }
    if (!undoable)
        old_.clear();
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept) != 0)
        ::SetFileAttributesW(target.c_str(), attributes & kept);
    return true;
}

bool FileReplacement::PutBack() noexcept {
    try {
        const std::wstring target = WideFromUtf8(place_.name);
        const auto keyAt = [](const std::wstring& path) -> std::optional<FileKey> {
            const std::optional<WindowsFileId> file = FileAt(path);
            if (!file)
                return std::nullopt;
            return FileKey{file->volume, file->index};
        };
        // Only the new file is moved away from the name, never a file another program put there since.
        const bool free = NameFree(target);
        const bool ours = !free && (!made_ || keyAt(target) == made_);
        if (!place_.exists) {
            if (ours && !::DeleteFileW(target.c_str()) && !NameFree(target)) {
                newLeft_ = place_.name;
                return false;
            }
            return true;
        }
        // Only the very file the commit moved away is moved back.
        if (old_.empty() || (!free && !ours))
            return false;
        const std::wstring old = WideFromUtf8(old_);
        if (moved_ && keyAt(old) != moved_)
            return false;
        ::MoveFileExW(old.c_str(), target.c_str(),
                      (free ? 0 : MOVEFILE_REPLACE_EXISTING) | MOVEFILE_WRITE_THROUGH);
        // Where the name already held the old file, the rename left both names.
        RemoveSecondName(old, target);
        if (!NameFree(old))
            return false;
        old_.clear();
        return true;
    } catch (const std::bad_alloc&) {
        return false;  // no memory for the names: the old file keeps its temporary name
    }
}

void FileReplacement::DropOld() {
    if (old_.empty())
        return;
    if (!::DeleteFileW(WideFromUtf8(old_).c_str()))
        ThrowForLastError();
    old_.clear();
}

}  // namespace tabulix
