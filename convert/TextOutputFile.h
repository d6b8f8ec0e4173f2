#pragma once
// The output of a conversion: a text file that reaches the disk in whole 128-byte blocks. Every step is
// checked at once and a failure throws EInOutError; the destructor closes quietly, so after a failure
// nothing stays open.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "convert/FileDescriptor.h"
#include "convert/MallocBuffer.h"

namespace tabulix {

// A text file created (or emptied) for writing. Text reaches the file in whole 128-byte blocks, many
// blocks to a system call, and the remainder on Close(). After a failed write the file holds exactly the
// whole blocks of text that reached it, in order, and nothing of a partial block. If the object is
// destroyed without Close(), buffered text is dropped.
class TextOutputFile {
  public:
    static constexpr std::size_t BlockSize = 128;
    // Small pieces gather in a buffer of BufferSize. A piece of DirectSize or more, or one that fills the
    // buffer, goes out with what is buffered in one call, straight from the caller's text up to its last
    // whole block, so large pieces are never copied.
    static constexpr std::size_t BufferSize = 1 << 20;
    static constexpr std::size_t DirectSize = 64 << 10;
    static_assert(BufferSize % BlockSize == 0 && DirectSize >= BlockSize);

    explicit TextOutputFile(const std::string& path);
    // Writes to an already open descriptor (standard output, a temporary file), which Close() closes.
    // A cut after a short write goes back to where the descriptor stood, never before it.
    explicit TextOutputFile(FileDescriptor fd);

    void Write(std::string_view text) { Write(text.data(), text.size()); }
    void Write(const char* text, std::size_t size);
    // Writes out what is still buffered and closes the file.
    void Close();

  private:
    // Writes the buffered text, then size bytes of text, retrying what a call left over. On a failure
    // the file is cut back to the last whole block that reached it.
    void WriteOut(const char* text, std::size_t size);
    void TakeBuffer();
    void CutToWholeBlocks();

    FileDescriptor fd_;
    std::uint64_t start_ = 0;    // where the text began: 0, or the offset of a descriptor given
    std::uint64_t written_ = 0;  // bytes of text that reached the file
    std::size_t used_ = 0;
    MallocBuffer<char> buffer_;
};

}  // namespace tabulix
