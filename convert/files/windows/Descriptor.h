#pragma once
// A Windows file handle given to the C runtime, whose descriptor then owns it, so that the file layer's
// owner (FileDescriptor) and the tests' read hook work on Windows as on POSIX systems. Windows only.

#include "convert/files/FileDescriptor.h"

namespace tabulix {

// The descriptor for handle (a HANDLE), opened with the C runtime's flags (_O_BINARY among them). Where
// the runtime has no descriptor left, the handle is closed and EInOutError thrown (too many open files).
FileDescriptor DescriptorForHandle(void* handle, int flags);

// The Windows handle (a HANDLE) behind a C runtime descriptor; INVALID_HANDLE_VALUE for none.
void* HandleOf(int fd);

}  // namespace tabulix
