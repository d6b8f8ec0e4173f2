#pragma once
// The system calls an output text file makes, which TextOutputFile's buffering and cutting rules use:
// linux/OutputCalls.cpp is their Linux side, windows/OutputCalls.cpp their Windows side. Each failure
// throws EInOutError with the system's code.

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/files/FileDescriptor.h"

namespace tabulix {

// Creates path, or empties the file it names, for writing. Where the system can say so, others may read
// it while it is open and not write it. A FIFO without a reader fails at once rather than waiting.
FileDescriptor CreateOutputFile(const std::string& path);
// Where text written to an open descriptor lands: the end of a file it appends to, else its offset; 0
// where it has none (a pipe, a terminal).
std::uint64_t OutputStart(int fd);
// A regular file (one a failed write cuts back), not a pipe, terminal or device.
bool IsRegularOutput(int fd);
// Writes the first bytes of text (at least one), an interrupted call retried, and returns how many.
// Throws for a failure, and a write that took nothing as a full disk.
std::size_t WriteSome(int fd, const char* text, std::size_t size);
// Whether a file has reached the process's file size limit at this offset, past which a write would
// end the process.
bool AtFileSizeLimit(std::uint64_t offset);
// Cuts the file to size bytes; quietly, as the failure that asks for it is the one to tell.
void CutOutput(int fd, std::uint64_t size) noexcept;
// Closes the descriptor, checked.
void CloseOutput(FileDescriptor fd);

}  // namespace tabulix
