#pragma once
// Where the formatting loop takes an input's bytes from, a piece at a time: a buffer read whole before
// (the window's order: the input read and closed before the output is created), or a file read as the
// text is written, through one buffer of fixed size (the command line's, in constant memory).

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "convert/files/InputFile.h"
#include "convert/files/MallocBuffer.h"

namespace tabulix {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // The next piece of the input, valid until the next call; empty only once the input has ended.
    // Throws EInOutError when a read fails.
    virtual std::span<const unsigned char> Next() = 0;
};

// Bytes already in memory, handed in one piece.
class BufferSource final : public ByteSource {
  public:
    BufferSource(const unsigned char* bytes, std::uint64_t size) noexcept
        : bytes_(bytes, static_cast<std::size_t>(size)) {}
    std::span<const unsigned char> Next() override { return std::exchange(bytes_, {}); }

  private:
    std::span<const unsigned char> bytes_;
};

// An input file read through one buffer of BlockSize bytes, reused for every piece: each piece is what
// one read gave, so a pipe's bytes are formatted as they arrive. The file is closed, checked, once it
// has ended. The buffer starts a page, as the file's pages do: the kernel copies into it several times
// as fast as into one that is not so aligned.
class StreamedInput final : public ByteSource {
  public:
    // Measured on 64 and 256 MiB inputs from 64 KiB to 4 MiB (see bench/README.md).
    static constexpr std::size_t BlockSize = 1 << 20;

    // Takes the buffer first: EOutOfMemory before anything is read.
    explicit StreamedInput(InputFile file);
    std::span<const unsigned char> Next() override;

  private:
    InputFile file_;
    MallocBuffer<unsigned char> buffer_;
    bool ended_ = false;
};

}  // namespace tabulix
