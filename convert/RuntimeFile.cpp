#include "convert/RuntimeFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"

namespace tabulix {

namespace {

[[noreturn]] void ThrowErrno() {
    const int err = errno;
    throw EInOutError(CodeForErrno(err), err);
}

// The code's choice may stat the folder, so errno is taken first.
[[noreturn]] void ThrowOpenErrno(const std::string& path, bool creating) {
    const int err = errno;
    throw EInOutError(CodeForOpenErrno(err, path, creating), err);
}

// A short write stops at the end of the free room or at the process's file size limit: the errno a
// further write would give, so messages can name the cause.
int ShortWriteReason(std::uint64_t reachedOffset) {
    rlimit limit{};
    const bool atLimit = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                         reachedOffset >= limit.rlim_cur;
    return atLimit ? EFBIG : ENOSPC;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

int FileDescriptor::Release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

InputBytes ReadWholeFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below like any non-file.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        ThrowOpenErrno(path, false);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        ThrowErrno();
    if (!S_ISREG(st.st_mode))
        throw EInOutError(5, S_ISDIR(st.st_mode) ? EISDIR : 0);

    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > std::numeric_limits<std::size_t>::max() - 3)
        throw EOutOfMemory();
    InputBytes bytes;
    // calloc: zeroed pages come from the system untouched, so peak memory stays at the input's size.
    bytes.data_.reset(static_cast<unsigned char*>(std::calloc(size + 3, 1)));
    if (!bytes.data_)
        throw EOutOfMemory();

    // The file may shrink or grow meanwhile: read what is there, at most the size taken above.
    std::uint64_t got = 0;
    while (got < size) {
        const std::size_t want = std::min<std::uint64_t>(size - got, 1 << 30);
        const ssize_t n = ::read(fd.Get(), bytes.data_.get() + got, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno();
        }
        if (n == 0)
            break;
        got += static_cast<std::uint64_t>(n);
    }
    bytes.size_ = got;
    if (::close(fd.Release()) != 0)
        ThrowErrno();
    return bytes;
}

TextOutputFile::TextOutputFile(const std::string& path) {
    // O_NONBLOCK only for the open, so a FIFO without a reader fails (ENXIO) instead of hanging; devices
    // such as /dev/full stay allowed.
    fd_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd_.Get() < 0)
        ThrowOpenErrno(path, true);
    const int flags = ::fcntl(fd_.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowErrno();
}

void TextOutputFile::Write(const char* text, std::size_t size) {
    if (used_ > 0) {
        const std::size_t take = std::min(size, BufferSize - used_);
        std::memcpy(buffer_ + used_, text, take);
        used_ += take;
        text += take;
        size -= take;
        if (used_ < BufferSize)
            return;
        WriteOut(buffer_, BufferSize);
        used_ = 0;
    }
    // Whole blocks go out straight from the caller's text: the same 128-byte writes, without a copy.
    while (size >= BufferSize) {
        WriteOut(text, BufferSize);
        text += BufferSize;
        size -= BufferSize;
    }
    std::memcpy(buffer_, text, size);
    used_ = size;
}

void TextOutputFile::Close() {
    if (used_ > 0)
        WriteOut(buffer_, used_);
    used_ = 0;
    if (::close(fd_.Release()) != 0)
        ThrowErrno();
}

void TextOutputFile::WriteOut(const char* block, std::size_t size) {
    ssize_t n;
    do {
        n = ::write(fd_.Get(), block, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        ThrowErrno();
    if (static_cast<std::size_t>(n) < size) {
        // A short write means the disk (or the size limit) is full. Cut the part of this block that got
        // through, so the file holds only whole blocks; where that fails the error stands all the same.
        [[maybe_unused]] const int cut = ::ftruncate(fd_.Get(), static_cast<off_t>(written_));
        throw EInOutError(CodeDiskFull, ShortWriteReason(written_ + static_cast<std::size_t>(n)));
    }
    written_ += size;
}

}  // namespace tabulix
