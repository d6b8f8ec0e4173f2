#include "convert/files/windows/ErrorCodes.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <memory>
#include <string>

#include "convert/Errors.h"
#include "convert/files/windows/WideText.h"

namespace tabulix {

// GetLastError                                  code  message              errno on Linux
// ERROR_FILE_NOT_FOUND                            2   file not found       ENOENT (the file)
// ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME,       3   invalid file name    ENOENT (a folder on the
//   ERROR_BAD_PATHNAME, ERROR_DIRECTORY,                                     way), ENOTDIR,
//   ERROR_FILENAME_EXCED_RANGE, ERROR_INVALID_                               ENAMETOOLONG, ELOOP,
//   DRIVE, ERROR_BAD_NETPATH, ERROR_BAD_NET_NAME,                            EINVAL, EILSEQ
//   ERROR_CANT_RESOLVE_FILENAME, ERROR_NO_UNICODE_
//   TRANSLATION (a name that is no UTF-8)
// ERROR_TOO_MANY_OPEN_FILES                       4   too many open files  EMFILE, ENFILE
// ERROR_ACCESS_DENIED (also a folder as input),   5   access denied        EACCES, EPERM, EROFS,
//   ERROR_WRITE_PROTECT, ERROR_PRIVILEGE_NOT_HELD                            EISDIR
// ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL,      101   disk full            ENOSPC, EDQUOT, EFBIG
//   ERROR_FILE_TOO_LARGE
// anything else                               the number  "I/O ｴﾗｰ (%d)"     1000 + errno
// Linux has no counterpart of a sharing or lock violation (32, 33: another program holds the file), so
// they keep their numbers. The numbers 100, 101 and 106 are Windows' semaphore errors, which no file
// call gives; should one come, it must not read as the runtime's code of that number, so it is given
// as 1000 + the number.
int CodeForWindowsError(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return CodeFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_CANT_RESOLVE_FILENAME:
        case ERROR_NO_UNICODE_TRANSLATION:
            return CodeInvalidFileName;
        case ERROR_TOO_MANY_OPEN_FILES:
            return CodeTooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD:
            return CodeAccessDenied;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_FILE_TOO_LARGE:
            return CodeDiskFull;
        case CodeReadPastEnd:
        case CodeDiskFull:
        case CodeNotANumber:
            return CodeUnmappedBase + static_cast<int>(error);
        default:
            return static_cast<int>(error);
    }
}

int CodeForSystemError(int systemError) {
    return CodeForWindowsError(static_cast<unsigned long>(systemError));
}

void ThrowForLastError() {
    const DWORD error = ::GetLastError();
    throw EInOutError(CodeForWindowsError(error), static_cast<int>(error));
}

std::string WindowsErrorText(unsigned long error) {
    struct FreeLocal {
        void operator()(wchar_t* p) const noexcept { ::LocalFree(p); }
    };
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const std::unique_ptr<wchar_t, FreeLocal> owned(text);
    std::wstring_view message(text, length);
    // Windows ends its descriptions in CR LF (some in a space before it).
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.remove_suffix(1);
    if (message.empty())
        return "error " + std::to_string(error);
    return Utf8FromWide(message);
}

}  // namespace tabulix
