#pragma once
// The output of a conversion: a text file that reaches the disk in whole 128-byte blocks. Every step is
// checked at once and a failure throws EInOutError; the destructor closes quietly, so after a failure
// nothing stays open.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "convert/files/FileDescriptor.h"
#include "convert/files/MallocBuffer.h"

namespace tabulix {

// A text file created (or emptied) for writing. Text reaches the file in whole 128-byte blocks, from a
// buffer of BufferSize that is written out each time it is full, and the remainder on Close(). After a
// failed write the file holds exactly the whole blocks of text that reached it, in order, and nothing of a
// partial block. If the object is destroyed without Close(), buffered text is dropped.
//
// The buffered text stands at the same place within 64 bytes as it will in the file, and every write
// starts at a whole block: the kernel copies it into the file's pages several times as fast as text
// that is not so aligned (on this project's AMD EPYC, 0.10 s against 0.33 s for 336 MiB in 2 MiB calls).
class TextOutputFile {
  public:
    static constexpr std::size_t BlockSize = 128;
    // Measured from 256 KiB to 4 MiB (see bench/README.md).
    static constexpr std::size_t BufferSize = 2 << 20;
    // Room() offers at least this much.
    static constexpr std::size_t MinRoom = 4096;
    static_assert(BufferSize % BlockSize == 0 && BlockSize % 64 == 0);

    explicit TextOutputFile(const std::string& path);
    // Writes to an already open descriptor (standard output, a temporary file), which Close() closes.
    // A cut after a short write goes back to where the descriptor stood, never before it.
    explicit TextOutputFile(FileDescriptor fd);

    void Write(std::string_view text) { Write(text.data(), text.size()); }
    void Write(const char* text, std::size_t size);
    // The free part of the buffer, at least MinRoom characters, for text made in place (the formatter's
    // rows, so that they are never copied); Wrote() then takes the first size characters of it.
    std::span<char> Room() noexcept { return {text_ + used_, Capacity - used_}; }
    void Wrote(std::size_t size);
    // Passes on what is buffered now, so that a reader sees the text as it is made: up to the last whole
    // block, or all of it where the output is no regular file (a pipe, a terminal), which is never cut
    // back.
    void Flow();
    // Writes out what is still buffered and closes the file.
    void Close();

  private:
    static constexpr std::size_t Capacity = BufferSize + MinRoom;

    // Writes the first size characters of the buffered text, retrying what a call left over, and moves
    // the rest to the buffer's start. On a failure the file is cut back to the last whole block that
    // reached it.
    void WriteOut(std::size_t size);
    void TakeBuffer();
    void LearnKind();
    void CutToWholeBlocks();

    FileDescriptor fd_;
    std::uint64_t start_ = 0;    // where the text began: 0, or the offset of a descriptor given
    std::uint64_t written_ = 0;  // bytes of text that reached the file
    MallocBuffer<char> buffer_;
    char* text_ = nullptr;  // the buffered text, in buffer_ at the place start_ has within 64 bytes
    std::size_t used_ = 0;
    bool regular_ = false;  // a regular file, which a failed write cuts back to whole blocks
};

}  // namespace tabulix
