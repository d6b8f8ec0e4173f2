#include "convert/TextOutputFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"

namespace tabulix {

namespace {

// Whether a file has reached the process's file size limit at this offset.
bool AtFileSizeLimit(std::uint64_t offset) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           offset >= limit.rlim_cur;
}

}  // namespace

TextOutputFile::TextOutputFile(const std::string& path) {
    TakeBuffer();  // before the file is created, so a failure here leaves no file behind
    // O_NONBLOCK only for the open, so a FIFO without a reader fails (ENXIO) instead of hanging; devices
    // such as /dev/full stay allowed.
    fd_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd_.Get() < 0)
        ThrowForOpenErrno(path, true);
    const int flags = ::fcntl(fd_.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowForErrno();
}

TextOutputFile::TextOutputFile(FileDescriptor fd) : fd_(std::move(fd)) {
    TakeBuffer();
    // Appending goes to the end whatever the offset says; a pipe or terminal has no offset (0 is never
    // cut, as ftruncate fails there).
    const int flags = ::fcntl(fd_.Get(), F_GETFL);
    struct stat st {};
    off_t start = -1;
    if (flags >= 0 && (flags & O_APPEND) != 0 && ::fstat(fd_.Get(), &st) == 0)
        start = st.st_size;
    else
        start = ::lseek(fd_.Get(), 0, SEEK_CUR);
    start_ = start > 0 ? static_cast<std::uint64_t>(start) : 0;
}

void TextOutputFile::Write(const char* text, std::size_t size) {
    if (size < DirectSize && size < BufferSize - used_) {
        std::memcpy(buffer_.get() + used_, text, size);
        used_ += size;
        return;
    }
    // The buffer and this piece hold at least one whole block: send both up to the last whole block in
    // one call and keep the rest (under one block) for later.
    const std::size_t send = (used_ + size) / BlockSize * BlockSize - used_;
    WriteOut(text, send);
    used_ = size - send;
    std::memcpy(buffer_.get(), text + send, used_);
}

void TextOutputFile::Close() {
    WriteOut(nullptr, 0);
    used_ = 0;
    if (::close(fd_.Release()) != 0)
        ThrowForErrno();
}

void TextOutputFile::WriteOut(const char* text, std::size_t size) {
    iovec parts[2] = {{buffer_.get(), used_}, {const_cast<char*>(text), size}};
    iovec* next = used_ > 0 ? parts : parts + 1;
    int left = (used_ > 0 ? 1 : 0) + (size > 0 ? 1 : 0);
    while (left > 0) {
        const ssize_t n = ::writev(fd_.Get(), next, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A short write is followed by this one, which tells why (a full disk, mostly).
            const int err = n < 0 ? errno : ENOSPC;
            CutToWholeBlocks();
            throw EInOutError(n < 0 ? CodeForErrno(err) : CodeDiskFull, err);
        }
        written_ += static_cast<std::uint64_t>(n);
        // At the file size limit a further write would end the process (SIGXFSZ): stop here instead.
        if (static_cast<std::size_t>(n) < next->iov_len + (left > 1 ? next[1].iov_len : 0) &&
            AtFileSizeLimit(start_ + written_)) {
            CutToWholeBlocks();
            throw EInOutError(CodeDiskFull, EFBIG);
        }
        for (auto done = static_cast<std::size_t>(n); done > 0;) {
            const std::size_t step = std::min(done, next->iov_len);
            next->iov_base = static_cast<char*>(next->iov_base) + step;
            next->iov_len -= step;
            done -= step;
            if (next->iov_len == 0) {
                ++next;
                --left;
            }
        }
    }
}

void TextOutputFile::TakeBuffer() {
    // Pages never written stay with the system.
    buffer_.reset(static_cast<char*>(std::malloc(BufferSize)));
    if (!buffer_)
        throw EOutOfMemory();
}

void TextOutputFile::CutToWholeBlocks() {
    if (written_ % BlockSize == 0)
        return;
    // Cut the part of a block that got through, so the file holds only whole blocks; where that fails
    // the error stands all the same.
    written_ -= written_ % BlockSize;
    [[maybe_unused]] const int cut = ::ftruncate(fd_.Get(), static_cast<off_t>(start_ + written_));
}

}  // namespace tabulix
