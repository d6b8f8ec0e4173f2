// The output file on Windows: a wide name, binary always (every byte goes to WriteFile, never through the
// C runtime's text mode), 64-bit offsets, and others allowed to read the file while it is open, not to
// write or delete it. The descriptor held is the C runtime's for the Windows handle, as for the input.

#include "convert/files/OutputCalls.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>

#include "convert/Errors.h"
#include "convert/files/windows/Descriptor.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/WideText.h"

namespace tabulix {

namespace {

// The most one WriteFile call is given (it counts in 32 bits).
constexpr std::size_t MaxWriteCall = std::size_t{1} << 30;

}  // namespace

FileDescriptor CreateOutputFile(const std::string& path) {
    // Opened, then emptied: CREATE_ALWAYS would refuse a hidden file, and would drop its attributes.
    const HANDLE handle = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        ThrowForLastError();
    FileDescriptor owned = DescriptorForHandle(handle, _O_WRONLY | _O_BINARY);
    // A device (NUL, a console) has no end to set.
    if (::GetFileType(handle) == FILE_TYPE_DISK && !::SetEndOfFile(handle))
        ThrowForLastError();
    return owned;
}

std::uint64_t OutputStart(int fd) {
    // A file opened to append (cmd's >>) stands at its end already; a pipe or console has no offset.
    LARGE_INTEGER at{};
    if (::GetFileType(HandleOf(fd)) != FILE_TYPE_DISK ||
        !::SetFilePointerEx(HandleOf(fd), {}, &at, FILE_CURRENT))
        return 0;
    return static_cast<std::uint64_t>(at.QuadPart);
}

bool IsRegularOutput(int fd) {
    return ::GetFileType(HandleOf(fd)) == FILE_TYPE_DISK;
}

std::size_t WriteSome(int fd, const char* text, std::size_t size) {
    DWORD wrote = 0;
    if (!::WriteFile(HandleOf(fd), text, static_cast<DWORD>(std::min(size, MaxWriteCall)), &wrote, nullptr))
        ThrowForLastError();
    if (wrote == 0)
        throw EInOutError(CodeDiskFull, ERROR_DISK_FULL);
    return wrote;
}

// Windows has no limit of a process's on the size of the files it writes.
bool AtFileSizeLimit(std::uint64_t) {
    return false;
}

void CutOutput(int fd, std::uint64_t size) noexcept {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFilePointerEx(HandleOf(fd), at, nullptr, FILE_BEGIN))
        ::SetEndOfFile(HandleOf(fd));
}

void CloseOutput(FileDescriptor fd) {
    // The handle is closed through the C runtime, which owns it; CloseHandle's error is what is left.
    if (::_close(fd.Release()) != 0)
        ThrowForLastError();
}

}  // namespace tabulix
