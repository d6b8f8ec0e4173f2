#pragma once
// The file layer the conversion stands on: an input file read whole into a zeroed buffer, and a text
// output file that reaches the disk in whole 128-byte blocks. Every step is checked at once and a
// failure throws EInOutError; destructors close quietly, so after a failure nothing stays open.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tabulix {

// Owns one file descriptor.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int Get() const noexcept { return fd_; }
    int Release() noexcept;

  private:
    int fd_ = -1;
};

// The bytes of an input file, followed by three zero bytes so that a last partial element reads zeros.
class InputBytes {
  public:
    const unsigned char* Data() const noexcept { return data_.get(); }
    std::uint64_t Size() const noexcept { return size_; }

  private:
    friend InputBytes ReadWholeDescriptor(int fd);
    friend class InputReading;
    struct Free {
        void operator()(unsigned char* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> data_;
    std::uint64_t size_ = 0;
};

// Opens path as an existing regular file (never blocking, even on a FIFO), allocates its size + 3 zeroed
// bytes, reads until the size is reached or the file ends (a large file on several threads, see
// InputReading), and closes it. Throws EInOutError for a failed step or an input that is not a regular
// file (code 5), and EOutOfMemory, before reading, when the buffer cannot be had.
InputBytes ReadWholeFile(const std::string& path);

// Reads an open descriptor of any kind (standard input, a pipe) until it ends, into a buffer followed by
// three zero bytes like ReadWholeFile's. The descriptor stays open. Throws EInOutError for a failed read
// and EOutOfMemory when the buffer cannot grow.
InputBytes ReadWholeDescriptor(int fd);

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
    // Creates path only if no file of that name exists yet; nothing when it exists or cannot be
    // created (the caller then goes the usual way, which tells why). Throws EOutOfMemory, before
    // creating anything, when the buffer cannot be had.
    static std::optional<TextOutputFile> CreateNew(const std::string& path);

    void Write(std::string_view text) { Write(text.data(), text.size()); }
    void Write(const char* text, std::size_t size);
    // Writes out what is still buffered and closes the file.
    void Close();
    // Takes back all the text so far: the file is cut back to where the text began, and the next text
    // goes there. Not for a pipe or a terminal.
    void Rewind();

  private:
    struct NoFileYet {};
    explicit TextOutputFile(NoFileYet);

    // Writes the buffered text, then size bytes of text, retrying what a call left over. On a failure
    // the file is cut back to the last whole block that reached it.
    void WriteOut(const char* text, std::size_t size);
    void TakeBuffer();
    void CutToWholeBlocks();

    struct FreeBuffer {
        void operator()(char* p) const noexcept { std::free(p); }
    };

    FileDescriptor fd_;
    std::uint64_t start_ = 0;    // where the text began: 0, or the offset of a descriptor given
    std::uint64_t written_ = 0;  // bytes of text that reached the file
    std::size_t used_ = 0;
    std::unique_ptr<char, FreeBuffer> buffer_;
};

}  // namespace tabulix
