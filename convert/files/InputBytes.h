#pragma once
// The window's input: a file read whole into one buffer, on the calling thread, and closed before
// anything is written. Every step is checked at once and a failure throws EInOutError; after a failure
// nothing stays open.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "convert/files/InputFile.h"
#include "convert/files/MallocBuffer.h"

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

// Opens path as an existing regular file (never blocking, even on a FIFO), allocates a buffer for
// the size it announces, reads until the file ends (growing the buffer should the file hold more than it
// announced, as those of /proc do), and closes it. Throws EInOutError for a failed step or an input that is
// not a regular file (code CodeAccessDenied), and EOutOfMemory, before reading, when the buffer cannot be
// had. read: see ReadCall.
InputBytes ReadWholeFile(const std::string& path, ReadCall read = nullptr);

}  // namespace tabulix
