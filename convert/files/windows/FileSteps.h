#pragma once
// The small calls the Windows side's jobs share (OutputTarget.cpp, FileReplacement.cpp, Commit.cpp,
// ReplacementLock.cpp): handles, temporary names, what stands at a name, the folders' flushes. Inside
// the file layer only; Windows only.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>
#include <string>
#include <utility>

#include "convert/Errors.h"
#include "convert/files/FolderPart.h"
#include "convert/files/TemporaryName.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/FileId.h"

namespace tabulix::windows_files {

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

// Looks at a name that keeps changing between them before the commit gives up.
constexpr int MaxLooks = 20;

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

// What a path names: nothing, a file on a disk, or something else (a folder, a device).
enum class Kind { None, File, Other };

Kind KindOf(const std::wstring& path);

// Whether a file stands at target to be replaced (false where the name is free, as it is for a moment
// under wine while another run replaces the file). Throws EInOutError where the file may not be written:
// it is not replaced either (read-only, or denied to this user). The attribute is asked for as well:
// wine lets a root user write a read-only file.
bool WritableFileAt(const std::wstring& target);

// Whether nothing stands at the name (a file whose removal waits for another program's handle to close
// still stands there).
bool NameFree(const std::wstring& path) noexcept;

// The file at a name, looked at without any access asked; none where nothing can be opened there.
std::optional<WindowsFileId> FileAt(const std::wstring& path) noexcept;

// Removes the name second where it is another name of the file at first: a rename of one onto the
// other did nothing.
void RemoveSecondName(const std::wstring& second, const std::wstring& first) noexcept;

// The folder part of a full path, its last "\" included.
std::wstring FolderPartOf(const std::wstring& path);

// Puts a folder's names on the disk after a rename that is not written through (ReplaceFileW has no such
// flag), as the folder's own sync does on Linux (which is what wine makes of it). A folder that cannot
// be opened so, or a file system that cannot flush one, is left to its own journal.
void FlushFolder(const std::wstring& folder);

// A second handle to a file just made, for its flush once the descriptor that writes it is closed.
HANDLE SecondHandle(HANDLE h) noexcept;

}  // namespace tabulix::windows_files
