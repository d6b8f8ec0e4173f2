#include "convert/TextOutputFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
    text_ = buffer_.get();
    // O_NONBLOCK only for the open, so a FIFO without a reader fails (ENXIO) instead of hanging; devices
    // such as /dev/full stay allowed.
    fd_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd_.Get() < 0)
        ThrowForOpenErrno(path, true);
    const int flags = ::fcntl(fd_.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowForErrno();
    LearnKind();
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
    text_ = buffer_.get() + start_ % 64;
    LearnKind();
}

void TextOutputFile::Write(const char* text, std::size_t size) {
    while (size > 0) {
        const std::size_t n = std::min(size, BufferSize - used_);
        std::memcpy(text_ + used_, text, n);
        text += n;
        size -= n;
        Wrote(n);
    }
}

void TextOutputFile::Wrote(std::size_t size) {
    used_ += size;
    if (used_ >= BufferSize)
        WriteOut(BufferSize);
}

void TextOutputFile::Flow() {
    WriteOut(regular_ ? used_ / BlockSize * BlockSize : used_);
}

void TextOutputFile::Close() {
    WriteOut(used_);
    if (::close(fd_.Release()) != 0)
        ThrowForErrno();
}

void TextOutputFile::WriteOut(std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd_.Get(), text_ + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A short write is followed by this one, which tells why (a full disk, mostly).
            const int err = n < 0 ? errno : ENOSPC;
            CutToWholeBlocks();
            throw EInOutError(n < 0 ? CodeForErrno(err) : CodeDiskFull, err);
        }
        written_ += static_cast<std::uint64_t>(n);
        done += static_cast<std::size_t>(n);
        // At the file size limit a further write would end the process (SIGXFSZ): stop here instead.
        if (done < size && AtFileSizeLimit(start_ + written_)) {
            CutToWholeBlocks();
            throw EInOutError(CodeDiskFull, EFBIG);
        }
    }
    used_ -= size;
    std::memmove(text_, text_ + size, used_);
}

void TextOutputFile::TakeBuffer() {
    // Aligned, so that the text can stand where it will within 64 bytes; pages never written stay with
    // the system.
    buffer_.reset(static_cast<char*>(std::aligned_alloc(64, Capacity + 64)));
    if (!buffer_)
        throw EOutOfMemory();
}

void TextOutputFile::LearnKind() {
    struct stat st {};
    regular_ = ::fstat(fd_.Get(), &st) == 0 && S_ISREG(st.st_mode);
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
