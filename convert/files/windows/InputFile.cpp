// The input file on Windows: wide names, binary always, 64-bit sizes, others allowed to read and write
// the file while it is open. The descriptor held is the C runtime's for the Windows handle, so that the
// owner and the test hook are those of the POSIX side; every read goes to ReadFile, never through the
// runtime's text mode.

#include "convert/files/InputFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "convert/Errors.h"
#include "convert/files/DeviceNames.h"
#include "convert/files/ErrnoCodes.h"
#include "convert/files/windows/Descriptor.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/WideText.h"

namespace tabulix {

namespace {

// The most one ReadFile call is asked for (it counts in 32 bits).
constexpr std::size_t MaxReadCall = std::size_t{1} << 30;

// ReadFile on the descriptor's handle, in read(2)'s terms: the count, 0 at the end, -1 on a failure
// with the Windows error left for GetLastError. The end of a pipe whose writer has gone is its end.
std::ptrdiff_t ReadHandle(int fd, void* buffer, std::size_t size) {
    DWORD got = 0;
    if (::ReadFile(HandleOf(fd), buffer, static_cast<DWORD>(size), &got, nullptr))
        return static_cast<std::ptrdiff_t>(got);
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

// The open input's size as announced, refusing what is not taken: with RegularOnly, anything that is
// not a file on a disk. (A folder cannot be opened as input at all: access denied.)
std::uint64_t AnnouncedOrRefused(HANDLE handle, InputKinds kinds) {
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        if (kinds == InputKinds::RegularOnly)
            throw EInOutError(CodeAccessDenied, 0);
        return 0;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle, &size))
        ThrowForLastError();
    return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace

InputFile::InputFile(FileDescriptor owned, int fd, ReadCall read)
    : owned_(std::move(owned)), fd_(fd), read_(read ? read : ReadHandle) {}

InputFile::InputFile(const std::string& path, InputKinds kinds, ReadCall read) {
    // A name the system maps to a device is not opened at all (the console, a serial port whose read
    // blocks): it is an invalid file name, the device namespace ("\\.\AUX") being how to ask for the
    // device.
    if (DeviceNameOf(path))
        throw EInOutError(CodeInvalidFileName, ERROR_INVALID_NAME);
    const HANDLE handle =
        ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        ThrowForLastError();
    owned_ = DescriptorForHandle(handle, _O_RDONLY | _O_BINARY);
    fd_ = owned_.Get();
    read_ = read ? read : ReadHandle;
    announced_ = AnnouncedOrRefused(handle, kinds);
}

InputFile InputFile::StandardInput() {
    InputFile input(FileDescriptor(), 0, nullptr);
    input.announced_ = AnnouncedOrRefused(HandleOf(0), InputKinds::Any);
    return input;
}

std::size_t InputFile::Read(unsigned char* buffer, std::size_t size) {
    const std::ptrdiff_t n = read_(fd_, buffer, std::min(size, MaxReadCall));
    if (n < 0)
        ThrowForLastError();
    return static_cast<std::size_t>(n);
}

void InputFile::Close() {
    // The runtime's close closes the handle; its failure is told in errno.
    if (owned_.Get() >= 0 && ::_close(owned_.Release()) != 0)
        ThrowForErrno();
}

// Large pages need a privilege an ordinary user lacks; the buffer is left as it is.
void AdviseHugePages(void*, std::size_t) noexcept {}

}  // namespace tabulix
