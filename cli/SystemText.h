#pragma once
// The system's own description of an error number an EInOutError carries (errno; on Windows
// GetLastError's numbers), for the command line's messages. SystemTextPosix.cpp, SystemTextWindows.cpp.

#include <string>

namespace tabulix::cli {

// 0 (no number reported) reads as an input/output error.
std::string SystemErrorText(int systemError);

}  // namespace tabulix::cli
