/*
 * Finds whether a path names the very file that standard output or error is redirected to,
 * comparing file ids and not spellings, and if so returns a descriptor for the stream already
 * open.
 */
#include "cli/StandardStream.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <io.h>

#include "convert/Errors.h"
#include "convert/files/windows/Descriptor.h"
#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/FileId.h"

namespace tabulix::cli {

FileDescriptor StandardStreamNamed(const std::string& path) {
    const std::optional<WindowsFileId> id = FileIdOfPath(path);
    if (!id || !id->regular)
        return FileDescriptor();
    for (const int stream : {1, 2}) {
        const HANDLE handle = HandleOf(stream);
        // A console or pipe has no disk file to compare.
        if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK)
            continue;
        try {
            if (FileIdOf(handle) != *id)
                continue;
        } catch (const EInOutError&) {
            continue;
        }
        // The duplicate shares the stream's file position, and closing it leaves the stream's own
        // descriptor open.
        FileDescriptor fd(::_dup(stream));
        if (fd.Get() < 0)
            ThrowForLastError();
        return fd;
    }
    return FileDescriptor();
}

FileDescriptor StandardOutputDescriptor() {
    return FileDescriptor(1);
}

// Windows sets no limit on the size of a process's files.
void IgnoreFileSizeSignal() {}

}  // namespace tabulix::cli
