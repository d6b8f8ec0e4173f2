#pragma once
// One open file descriptor, closed with its owner.

namespace tabulix {

class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    // Closes quietly: a close whose failure matters is made through Release() and checked.
    ~FileDescriptor();

    int Get() const noexcept { return fd_; }
    // Gives up ownership: returns the descriptor (or -1) and holds none.
    int Release() noexcept;

  private:
    int fd_ = -1;
};

}  // namespace tabulix
