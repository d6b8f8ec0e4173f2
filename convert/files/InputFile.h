#pragma once
// An input file as a conversion reads it: opened, read a block at a time until it ends, closed. This is
// the whole of what reading needs from the platform; linux/InputFile.cpp and windows/InputFile.cpp are
// its two sides. Every failed step throws EInOutError with the system's code; a file still open when its
// owner ends is closed quietly.

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/files/FileDescriptor.h"

namespace tabulix {

// What an input may be. The window takes regular files only; the command line any file that can be read.
enum class InputKinds {
    RegularOnly,  // opening never waits (not even on a FIFO); anything but a regular file is refused
    Any,          // a pipe, a FIFO (waiting for a writer), a character device, a socket as well
};

// How the tests make a read fail or a file end early, which no file they can make does by itself: each
// read goes through this instead of read(2). The count is read(2)'s ssize_t, spelled so that every C++
// compiler has it.
using ReadCall = std::ptrdiff_t (*)(int fd, void* buffer, std::size_t size);

class InputFile {
  public:
    // Opens path. A folder is refused (EISDIR) whatever is taken, and so is, with RegularOnly, any other
    // file that is not a regular one (code CodeAccessDenied).
    InputFile(const std::string& path, InputKinds kinds, ReadCall read = nullptr);
    // The process's standard input, which Close() leaves open. Throws as the constructor does for a folder.
    static InputFile StandardInput();

    InputFile(InputFile&&) noexcept = default;
    InputFile& operator=(InputFile&&) noexcept = default;

    // The size the file announced when opened; 0 where it announces none (pipes, devices, the files of
    // /proc). Only a hint: the file is read to its end, and it may shrink or grow meanwhile.
    std::uint64_t AnnouncedSize() const noexcept { return announced_; }
    // Reads up to size bytes into buffer, an interrupted call retried; 0 only at the end.
    std::size_t Read(unsigned char* buffer, std::size_t size);
    // Closes the file (standard input stays open), checked.
    void Close();

  private:
    InputFile(FileDescriptor owned, int fd, ReadCall read);

    FileDescriptor owned_;  // none for standard input
    int fd_ = -1;
    ReadCall read_ = nullptr;
    std::uint64_t announced_ = 0;
};

// Asks for a large buffer about to be filled to come in huge pages where the system offers them: a
// page fault per 2 MiB instead of per 4 KiB. Only a hint; a small buffer is left alone.
void AdviseHugePages(void* buffer, std::size_t size) noexcept;

}  // namespace tabulix
