#pragma once
// The system's own texts in the command line's messages: the description of an error number an
// EInOutError carries (errno; on Windows GetLastError's numbers), and a path as one word of the
// system's shell. linux/SystemText.cpp, windows/SystemText.cpp.

#include <string>

namespace tabulix::cli {

// 0 (no number reported) reads as an input/output error.
std::string SystemErrorText(int systemError);

// The path quoted where it needs it, so that a command told in a message runs as shown when pasted
// into the system's shell (sh on POSIX, cmd on Windows).
std::string ShellWord(const std::string& path);

}  // namespace tabulix::cli
