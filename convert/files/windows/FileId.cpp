#include "convert/files/windows/FileId.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "convert/Errors.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/WideText.h"

namespace tabulix {

WindowsFileId FileIdOf(void* handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(static_cast<HANDLE>(handle), &info))
        ThrowForLastError();
    return WindowsFileId{info.dwVolumeSerialNumber,
                         static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
}

std::optional<WindowsFileId> FileIdOfPath(std::string_view path) {
    // Opened to look at only: no access asked, every sharing allowed, so that another program's open
    // file and one this program holds are looked at alike; folders need backup semantics to be opened.
    const HANDLE handle =
        ::CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    struct Closer {
        HANDLE h;
        ~Closer() { ::CloseHandle(h); }
    } closer{handle};
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return std::nullopt;
    try {
        return FileIdOf(handle);
    } catch (const EInOutError&) {
        return std::nullopt;
    }
}

}  // namespace tabulix
