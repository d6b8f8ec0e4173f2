// The file layer's replacement on Windows: wide names throughout; the temporary file is made beside the
// file, written, and put in its place by ReplaceFileW, which keeps the old file's attributes, security
// and creation time, or, for a new name, by MoveFileExW without replacing, so that a file that took the
// name meanwhile is never written over unlooked at (it is replaced as one found there, if it may be
// written). An undoable commit keeps the old file under a temporary name (a second link to it, where the
// file system has links) until DropOld() or PutBack(). Ctrl+C, Ctrl+Break and the console's closing
// (SetConsoleCtrlHandler) remove the temporary files of uncommitted replacements, once any commit under
// way is done, and end the program as Windows would.
//
// Here a FilePlace's folder is never open and its name is the whole path, resolved (GetFullPathNameW)
// once as the output is opened: every call takes a path, and ReplaceFileW takes the folder from it (it
// fails on a name without a folder part, "out.c"). Undoing a commit checks what it did: renaming one
// name of a file onto another of the same file "succeeds" and removes nothing, so a second name that
// is still there afterwards is removed, or kept in old_ for the caller to tell. It moves the old file
// back only while its second name is still that file (volume and file index), and only over the run's
// own new file, never over one another program put at the name.
// Runs writing into one folder take turns as on Linux, but by a named mutex for the folder in place of a
// lock on the folder itself (Windows has none on folders): its name is made of the folder's volume
// serial and file index, the same for every spelling of the folder, in the Global namespace so that
// runs in every session take turns. A mutex of that name made by another user, which this one may not
// open, leaves the folder unlocked, as a file system without locks does on Linux.

#include "convert/files/FileReplacement.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "convert/files/DeviceNames.h"
#include "convert/Errors.h"
#include "convert/files/FolderPart.h"
#include "convert/files/OutputCalls.h"
#include "convert/files/TemporaryName.h"
#include "convert/files/windows/WideText.h"
#include "convert/files/windows/Descriptor.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/FileId.h"
#include "convert/files/windows/FullPath.h"

namespace tabulix {

namespace {

// What the console handler shares with the program: the temporary files to remove, and whether a
// commit holds the events back.
struct Ending {
    std::mutex mutex;
    std::condition_variable released;
    std::vector<std::pair<int, std::wstring>> pending;  // by the replacement's number
    int nextNumber = 0;
    int held = 0;
    bool heldToTheEnd = false;
};

Ending& TheEnding() {
    static Ending* ending = new Ending;  // never destroyed: the handler may run while the program ends
    return *ending;
}

int Publish(const std::wstring& path) {
    Ending& e = TheEnding();
    const std::lock_guard lock(e.mutex);
    e.pending.emplace_back(e.nextNumber, path);
    return e.nextNumber++;
}

void Unpublish(int number) {
    Ending& e = TheEnding();
    const std::lock_guard lock(e.mutex);
    std::erase_if(e.pending, [&](const auto& p) { return p.first == number; });
}

BOOL WINAPI OnConsoleEvent(DWORD) {
    Ending& e = TheEnding();
    std::unique_lock lock(e.mutex);
    // During a commit the event waits for it; after the run's last commit, for the run's end.
    e.released.wait(lock, [&] { return e.held == 0 && !e.heldToTheEnd; });
    for (const auto& [number, path] : e.pending)
        ::DeleteFileW(path.c_str());
    // Ended here, the lock still held, so that no commit of a removed file can start, and with the status
    // Windows' default handler gives (wine's, in 8.0, gives 0: a success). Terminated rather than
    // exited: the C runtime's flush at an exit would wait for ever on a standard stream whose reader
    // has stopped, locked by the thread that was writing it.
    ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

// Tries make(path) with fresh temporary names beside path (".NAME.XXXXXXXX", as on Linux) until one is
// not taken; returns the path made, or throws with the error of the first other failure.
template <class Make>
std::string MakeTemporaryBeside(const std::string& path, Make&& make) {
    const std::size_t start = NameStart(path);
    std::string base = path.substr(0, start) + "." + path.substr(start, 200) + ".";
    for (int attempt = 0;; ++attempt) {
        std::string candidate = base + TemporaryNameSuffix();
        const DWORD error = make(candidate);
        if (error == 0)
            return candidate;
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100)
            throw EInOutError(CodeForWindowsError(error), static_cast<int>(error));
    }
}

// Looks at a name that keeps changing between them before the commit gives up.
constexpr int MaxLooks = 20;

// What a path names: nothing, a file on a disk, or something else (a folder, a device).
enum class Kind { None, File, Other };

Kind KindOf(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return Kind::None;
        // NUL, CON and the like have no attributes to ask for; they are opened as they are.
        return Kind::Other;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Kind::Other;
    const HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Kind::File;  // the step that opens it tells why it cannot
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    return type == FILE_TYPE_DISK ? Kind::File : Kind::Other;
}

// Whether a file stands at target to be replaced (false where the name is free, as it is for a moment
// under wine while another run replaces the file). Throws EInOutError where the file may not be written:
// it is not replaced either (read-only, or denied to this user). The attribute is asked for as well:
// wine lets a root user write a read-only file.
bool WritableFileAt(const std::wstring& target) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return false;
        ThrowForLastError();
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw EInOutError(CodeAccessDenied, ERROR_ACCESS_DENIED);
    const HANDLE h =
        ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return false;
        ThrowForLastError();
    }
    ::CloseHandle(h);
    return true;
}

// Whether two closed files hold the same bytes. Read letting them be renamed meanwhile: the old file is
// looked at before the folder's lock is taken, while another run may be replacing it.
bool SameBytes(const std::wstring& a, const std::wstring& b) noexcept {
    const auto open = [](const std::wstring& path) {
        return ::CreateFileW(path.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    };
    const HANDLE ha = open(a);
    const HANDLE hb = open(b);
    bool same = ha != INVALID_HANDLE_VALUE && hb != INVALID_HANDLE_VALUE;
    LARGE_INTEGER sa{}, sb{};
    same = same && ::GetFileSizeEx(ha, &sa) && ::GetFileSizeEx(hb, &sb) && sa.QuadPart == sb.QuadPart;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (same) {
        DWORD na = 0, nb = 0;
        if (!::ReadFile(ha, ba.data(), static_cast<DWORD>(ba.size()), &na, nullptr) ||
            !::ReadFile(hb, bb.data(), static_cast<DWORD>(bb.size()), &nb, nullptr) || na != nb) {
            same = false;
            break;
        }
        if (na == 0)
            break;
        same = std::equal(ba.begin(), ba.begin() + na, bb.begin());
    }
    if (ha != INVALID_HANDLE_VALUE)
        ::CloseHandle(ha);
    if (hb != INVALID_HANDLE_VALUE)
        ::CloseHandle(hb);
    return same;
}

// An open handle, closed as it goes.
class Handle {
  public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) noexcept : h_(h) {}
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    void Close() noexcept {
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE));
    }
    HANDLE Get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE h_;
};

// Whether nothing stands at the name (a file whose removal waits for another program's handle to close
// still stands there).
bool NameFree(const std::wstring& path) noexcept {
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The file at a name, looked at without any access asked; none where nothing can be opened there.
std::optional<WindowsFileId> FileAt(const std::wstring& path) noexcept {
    const Handle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h)
        return std::nullopt;
    try {
        return FileIdOf(h.Get());
    } catch (const EInOutError&) {
        return std::nullopt;
    }
}

// Removes the name second where it is another name of the file at first: a rename of one onto the
// other did nothing.
void RemoveSecondName(const std::wstring& second, const std::wstring& first) noexcept {
    const std::optional<WindowsFileId> file = FileAt(second);
    if (file && file == FileAt(first))
        ::DeleteFileW(second.c_str());
}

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

// The folder part of a full path, its last "\" included.
std::wstring FolderPartOf(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// Puts a folder's names on the disk after a rename that is not written through (ReplaceFileW has no such
// flag), as the folder's own sync does on Linux (which is what wine makes of it). A folder that cannot
// be opened so, or a file system that cannot flush one, is left to its own journal.
void FlushFolder(const std::wstring& folder) {
    const Handle h(::CreateFileW(folder.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h || ::FlushFileBuffers(h.Get()))
        return;
    const DWORD error = ::GetLastError();
    if (error != ERROR_INVALID_FUNCTION && error != ERROR_ACCESS_DENIED && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_INVALID_PARAMETER)
        throw EInOutError(CodeForWindowsError(error), static_cast<int>(error));
}

// A second handle to a file just made, for its flush once the descriptor that writes it is closed.
HANDLE SecondHandle(HANDLE h) noexcept {
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    return ::DuplicateHandle(self, h, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) ? copy : nullptr;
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

namespace {

// The place of a path already looked at, or none where its last part names no file.
std::optional<FilePlace> PlaceWith(const std::string& path, Kind kind) {
    if (path.empty() || NameStart(path) == path.size())
        return std::nullopt;
    const std::string name = path.substr(NameStart(path));
    if (name == "." || name == "..")
        return std::nullopt;
    FilePlace place;
    place.name = path;
    place.exists = kind != Kind::None;
    return place;
}

}  // namespace

std::optional<FilePlace> PlaceOf(const std::string& path) {
    const std::wstring full = FullPathOf(WideFromUtf8(path));
    return PlaceWith(Utf8FromWide(full), KindOf(full));
}

OutputTarget OpenOutput(const std::string& path, NewFile newFile) {
    // As the input: a name the system maps to a device is an invalid file name.
    if (DeviceNameOf(path))
        throw EInOutError(CodeInvalidFileName, ERROR_INVALID_NAME);
    const std::wstring wide = FullPathOf(WideFromUtf8(path));
    // No file system of Windows' holds a name of more than 255 UTF-16 units; refused before a temporary
    // file is made for it (wine would make one and then tell the rename "not found").
    const std::size_t nameStart = wide.find_last_of(L'\\') + 1;  // 0 where there is no folder part
    if (wide.size() - nameStart > 255)
        throw EInOutError(CodeInvalidFileName, ERROR_FILENAME_EXCED_RANGE);
    const Kind kind = KindOf(wide);
    std::optional<FilePlace> place = PlaceWith(Utf8FromWide(wide), kind);
    if (kind == Kind::Other || !place)
        return {CreateOutputFile(path), nullptr};
    if (kind == Kind::None && newFile == NewFile::InPlace) {
        // Created here and now, never over a file that took the name meanwhile.
        const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            ThrowForLastError();
        // Kept open to flush the file and its folder once the text is closed.
        auto file = std::make_shared<Handle>(SecondHandle(h));
        if (!file->Get()) {
            const DWORD error = ::GetLastError();
            ::CloseHandle(h);
            ::DeleteFileW(wide.c_str());
            throw EInOutError(CodeForWindowsError(error), static_cast<int>(error));
        }
        return {DescriptorForHandle(h, _O_WRONLY | _O_BINARY), nullptr, [file, folder = FolderPartOf(wide)] {
                    if (!::FlushFileBuffers(file->Get()))
                        ThrowForLastError();
                    file->Close();
                    FlushFolder(folder);
                }};
    }
    auto replacement = std::make_unique<FileReplacement>(std::move(*place), path);
    FileDescriptor fd = replacement->TakeDescriptor();
    return {std::move(fd), std::move(replacement)};
}

FileReplacement::FileReplacement(FilePlace place, std::string path)
    : place_(std::move(place)), path_(std::move(path)) {
    if (place_.exists)
        place_.exists = WritableFileAt(WideFromUtf8(place_.name));
    temporary_ = MakeTemporaryBeside(place_.name, [&](const std::string& candidate) -> DWORD {
        const std::wstring wide = WideFromUtf8(candidate);
        // Others may read it, not write it; it may be deleted while open, which is how the console
        // handler removes it while the program still writes it.
        const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return ::GetLastError();
        // A second handle to flush the text with once it is written and closed.
        const HANDLE flush = SecondHandle(h);
        if (!flush) {
            const DWORD error = ::GetLastError();
            ::CloseHandle(h);
            ::DeleteFileW(wide.c_str());
            return error;
        }
        pending_ = Publish(wide);
        try {
            fd_ = DescriptorForHandle(h, _O_WRONLY | _O_BINARY);
            kept_ = DescriptorForHandle(flush, _O_WRONLY | _O_BINARY);
        } catch (const EInOutError&) {
            if (fd_.Get() < 0)
                ::CloseHandle(flush);
            fd_ = FileDescriptor();
            ::DeleteFileW(wide.c_str());
            Unpublish(pending_);
            pending_ = -1;
            throw;
        }
        return 0;
    });
}

FileReplacement::~FileReplacement() {
    RemoveTemporary();
}

FileDescriptor FileReplacement::TakeDescriptor() {
    return std::move(fd_);
}

bool FileReplacement::SameAsOld() const noexcept {
    return place_.exists && !temporary_.empty() &&
           SameBytes(WideFromUtf8(temporary_), WideFromUtf8(place_.name));
}

void FileReplacement::Discard() {
    if (const int error = RemoveTemporary())
        throw EInOutError(CodeForWindowsError(static_cast<DWORD>(error)), error);
}

void FileReplacement::SyncTemporary() const {
    if (synced_)
        return;
    if (!::FlushFileBuffers(HandleOf(kept_.Get())))
        ThrowForLastError();
    synced_ = true;
}

void FileReplacement::SyncFolder() const {
    FlushFolder(FolderPartOf(WideFromUtf8(place_.name)));
}

void FileReplacement::Commit(bool undoable) {
    // Where ReplacementLock found the old text here, or took none: flushed now, under the lock.
    SyncTemporary();
    const EndingSignalsHeld held;
    const std::wstring target = WideFromUtf8(place_.name);
    const std::wstring temporary = WideFromUtf8(temporary_);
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
        if (!place_.exists) {
            // Never over a file that took the name since it was found free (another run's): that one
            // is checked, and replaced as one found there.
            if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
                break;
            const DWORD error = ::GetLastError();
            if ((error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) || last || !CheckAgain(0))
                throw EInOutError(CodeForWindowsError(error), static_cast<int>(error));
            continue;
        }
        Handle hold = HoldForReplacement(target);
        if (!hold) {
            // The file went since it was checked: the name is taken as a free one.
            if (last || !CheckAgain(0))
                throw EInOutError(CodeFileNotFound, ERROR_FILE_NOT_FOUND);
            continue;
        }
        std::optional<WindowsFileId> oldFile;
        try {
            oldFile = FileIdOf(hold.Get());
            moved_ = FileKey{oldFile->volume, oldFile->index};
        } catch (const EInOutError&) {
            // Not told apart: wine's temporary files are removed only where empty, and the put-back
            // takes the file under the old file's second name for it.
        }
        // The old file is kept under a second name, a link made before the replacement, which keeps it
        // once replaced: under wine, a ReplaceFileW that moves the old file to a backup name fails
        // whenever another program has the file open at that moment, even only to look at it (another
        // run checking its output), and one that only replaces does not. Where the file system has no
        // links, the name is only taken, and ReplaceFileW puts the old file under it.
        bool linked = false;
        std::wstring backup;
        if (undoable) {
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
            backup = WideFromUtf8(old_);
        }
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
            if (error == ERROR_FILE_NOT_FOUND && old_.empty() && !last && CheckAgain(0))
                continue;
            throw EInOutError(CodeForWindowsError(error), static_cast<int>(error));
        }
        if (!undoable)
            old_.clear();
        constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kept) != 0)
            ::SetFileAttributesW(target.c_str(), attributes & kept);
        break;
    }
    Unpublish(pending_);
    pending_ = -1;
    temporary_.clear();
    // MoveFileExW wrote its rename through; ReplaceFileW's is put on the disk here. Where it cannot be,
    // the commit is undone where it can be, as for a failed rename.
    try {
        SyncFolder();
    } catch (...) {
        if (!old_.empty() || !place_.exists)
            PutBack();
        throw;
    }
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

// ReplaceFileW gives the new file the security of the one it replaces, whichever that turns out to be:
// only whether there is one, and whether it may be replaced, are looked at again.
bool FileReplacement::CheckAgain(int) {
    const std::wstring target = WideFromUtf8(place_.name);
    switch (KindOf(target)) {
        case Kind::None:
            place_.exists = false;
            return true;
        case Kind::File:
            place_.exists = WritableFileAt(target);
            return true;
        case Kind::Other:
            break;
    }
    return false;
}

int FileReplacement::RemoveTemporary() noexcept {
    if (temporary_.empty())
        return 0;
    fd_ = FileDescriptor();
    kept_ = FileDescriptor();  // closed first, so that the file goes at once
    DWORD error = 0;
    try {
        if (!::DeleteFileW(WideFromUtf8(temporary_).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
            error = ::GetLastError();
            leftTemporary_.swap(temporary_);
        }
    } catch (const std::bad_alloc&) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        leftTemporary_.swap(temporary_);
    }
    Unpublish(pending_);
    pending_ = -1;
    temporary_.clear();
    return static_cast<int>(error);
}

namespace {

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
    for (const FileReplacement* replacement : replacements) {
        if (replacement && !replacement->temporary_.empty() && !replacement->SameAsOld())
            replacement->SyncTemporary();
    }
    // Each folder once, and all in one order (by volume and index), so that two runs waiting for each
    // other's folders cannot both wait; with its name, to tell.
    std::vector<std::pair<WindowsFileId, std::string>> folders;
    for (const FileReplacement* replacement : replacements) {
        if (!replacement)
            continue;
        // A folder that cannot be opened to look at goes unlocked.
        const std::string folder = FolderOf(replacement->place_.name);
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
    held_->mutexes.reserve(folders.size());
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(LockWaitSeconds);
    const auto millisecondsUntil = [](Clock::time_point end) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        return static_cast<DWORD>(std::max<decltype(left)>(left, 0));
    };
    for (const auto& [folder, folderName] : folders) {
        // Only the rights to wait for it and let it go: a mutex another run of this user made grants
        // them; one of another user's, with that user's default security, does not, and is passed by.
        const HANDLE mutex =
            ::CreateMutexExW(nullptr, LockNameOf(folder).c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
        if (!mutex)
            continue;
        // An abandoned mutex is held all the same: its run ended (was killed) while it held the folder,
        // as a killed run's lock goes with it on Linux. A holder that keeps it is told after a second,
        // and given up on at the bound, the mutexes already held let go as held_ goes.
        DWORD waited = ::WaitForSingleObject(mutex, std::min<DWORD>(1000, millisecondsUntil(deadline)));
        if (waited == WAIT_TIMEOUT && Clock::now() < deadline) {
            if (lockWaitNotice) {
                try {
                    lockWaitNotice(ShownFolder(folderName));
                } catch (...) {
                    ::CloseHandle(mutex);
                    throw;
                }
            }
            waited = ::WaitForSingleObject(mutex, millisecondsUntil(deadline));
        }
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            held_->mutexes.push_back(mutex);
            continue;
        }
        ::CloseHandle(mutex);
        if (waited == WAIT_TIMEOUT)
            throw EInOutError(CodeLockViolation, ERROR_LOCK_VIOLATION);
    }
}

ReplacementLock::~ReplacementLock() = default;

EndingSignalsHeld::EndingSignalsHeld() {
    Ending& e = TheEnding();
    const std::lock_guard lock(e.mutex);
    ++e.held;
}

EndingSignalsHeld::~EndingSignalsHeld() {
    Ending& e = TheEnding();
    {
        const std::lock_guard lock(e.mutex);
        --e.held;
        if (!held_)
            e.heldToTheEnd = true;
    }
    e.released.notify_all();
}

void InstallSignalCleanup() {
    // Once, however often asked: the program's start installs it before anything else.
    static const bool installed = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    static_cast<void>(installed);
}

}  // namespace tabulix
