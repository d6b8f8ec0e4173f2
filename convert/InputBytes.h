#pragma once
// The input of a conversion: a file read whole into one zeroed buffer, on the calling thread, before
// anything is written. Every step is checked at once and a failure throws EInOutError; after a failure
// nothing stays open.

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "convert/MallocBuffer.h"

namespace tabulix {

// The bytes of an input, followed by three zero bytes so that a last partial element reads zeros.
class InputBytes {
  public:
    using Buffer = MallocBuffer<unsigned char>;

    InputBytes() = default;
    // Takes a buffer holding size bytes and at least three zero bytes after them.
    InputBytes(Buffer data, std::uint64_t size) noexcept : data_(std::move(data)), size_(size) {}

    const unsigned char* Data() const noexcept { return data_.get(); }
    std::uint64_t Size() const noexcept { return size_; }

  private:
    Buffer data_;
    std::uint64_t size_ = 0;
};

// Opens path as an existing regular file (never blocking, even on a FIFO), allocates a zeroed buffer for
// the size it announces, reads until the file ends (growing the buffer should the file hold more than it
// announced, as those of /proc do), and closes it. Throws EInOutError for a failed step or an input that is
// not a regular file (code CodeAccessDenied), and EOutOfMemory, before reading, when the buffer cannot be
// had.
InputBytes ReadWholeFile(const std::string& path);

// The same, each read made through read instead of read(2): how the tests make a read fail or a file
// end early, which no file they can make does by itself.
using ReadCall = ssize_t (*)(int fd, void* buffer, std::size_t size);
InputBytes ReadWholeFile(const std::string& path, ReadCall read);

// Opens path for reading whatever file it names and reads it to its end like ReadWholeFile: a regular
// file (the same way), a pipe, a FIFO (waiting for a writer), a character device, a socket. Only a
// folder is refused (EISDIR). For the command line, where "<(command)" and /dev/stdin name pipes.
InputBytes ReadAnyFile(const std::string& path);

// Reads an open descriptor of any kind (standard input, a pipe) until it ends, into a buffer followed by
// three zero bytes like ReadWholeFile's. The descriptor stays open. Throws EInOutError for a failed read
// and EOutOfMemory when the buffer cannot grow.
InputBytes ReadWholeDescriptor(int fd);

}  // namespace tabulix
