/*
 * Answers what stands at a path and does the handle and folder chores around replacing a file,
 * keeping no state between calls. KindOf and WritableFileAt read the attributes first and then
 * open the file briefly with all sharing allowed, so the file can vanish between the two steps.
 * Failures come back as a plain value from the noexcept functions, while WritableFileAt and
 * FlushFolder throw EInOutError.
 */
#include "convert/files/windows/FileSteps.h"

namespace tabulix::windows_files {

Kind KindOf(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Only a missing file counts as None; a missing folder on the way (ERROR_PATH_NOT_FOUND)
        // ends as Other.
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

bool WritableFileAt(const std::wstring& target) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return false;
        ThrowForLastError();
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw EInOutError(CodeAccessDenied, ERROR_ACCESS_DENIED);
    // Opening for write makes Windows check the permissions, and OPEN_EXISTING leaves the contents
    // untouched.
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

bool NameFree(const std::wstring& path) noexcept {
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = ::GetLastError();
    // Any other error, such as access denied, counts as taken, since something may stand there.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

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

void RemoveSecondName(const std::wstring& second, const std::wstring& first) noexcept {
    const std::optional<WindowsFileId> file = FileAt(second);
    // Two empty results would compare equal, so file is tested first; without the match, a
    // different file would be deleted.
    if (file && file == FileAt(first))
        ::DeleteFileW(second.c_str());
}

std::wstring FolderPartOf(const std::wstring& path) {
    // Without a separator, npos + 1 wraps to 0 and the result is empty; "C:\data\in.bin" has its
    // last one at 7, so 8 characters, "C:\data\", are kept.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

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

HANDLE SecondHandle(HANDLE h) noexcept {
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    // DUPLICATE_SAME_ACCESS makes the 0 before it ignored, so the copy keeps the write access
    // FlushFileBuffers needs. Failure is nullptr, not INVALID_HANDLE_VALUE.
    return ::DuplicateHandle(self, h, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) ? copy : nullptr;
}

}  // namespace tabulix::windows_files
