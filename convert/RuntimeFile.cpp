#include "convert/RuntimeFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// Asks for the buffer's untouched pages to come as huge pages where the system offers them: reading a
// large input then takes a page fault per 2 MiB instead of per 4 KiB, which halves the time the read takes.
// Only a hint; a small buffer is left alone.
void AdviseHugePages(void* buffer, std::size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t worthIt = 4 << 20;
    if (size < worthIt)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(buffer) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + size) / page * page;
    [[maybe_unused]] const int advised =
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    static_cast<void>(buffer);
    static_cast<void>(size);
#endif
}

// Whether a file has reached the process's file size limit at this offset.
bool AtFileSizeLimit(std::uint64_t offset) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           offset >= limit.rlim_cur;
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
    AdviseHugePages(bytes.data_.get(), size + 3);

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
    TakeBuffer();  // before the file is created, so a failure here leaves no file behind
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
        ThrowErrno();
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
