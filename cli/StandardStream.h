#pragma once
// The command line's standard output streams as outputs, per system: linux/StandardStream.cpp,
// windows/StandardStream.cpp.

#include <string>

#include "convert/files/FileDescriptor.h"

namespace tabulix::cli {

// A descriptor of its own for the open standard output or error stream whose file path names, so that
// text for it goes through the stream and an append (">>") stays one; none where path names neither.
FileDescriptor StandardStreamNamed(const std::string& path);
// Standard output, which the conversion to "-" closes.
FileDescriptor StandardOutputDescriptor();
// A file size limit fails a write instead of ending the program (where the system has such a limit).
void IgnoreFileSizeSignal();

}  // namespace tabulix::cli
