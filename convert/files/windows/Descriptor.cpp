/*
 * Moves between Windows handles and C runtime descriptors; a handle changes owner only once
 * _open_osfhandle has succeeded.
 */
#include "convert/files/windows/Descriptor.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include <cstdint>

#include "convert/Errors.h"
#include "convert/files/windows/ErrorCodes.h"

namespace tabulix {

FileDescriptor DescriptorForHandle(void* handle, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags);
    if (fd < 0) {
        ::CloseHandle(handle);
        // The runtime reports its failure through errno, not GetLastError, so the Windows number
        // is given outright.
        throw EInOutError(CodeForWindowsError(ERROR_TOO_MANY_OPEN_FILES), ERROR_TOO_MANY_OPEN_FILES);
    }
    return FileDescriptor(fd);
}

void* HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace tabulix
