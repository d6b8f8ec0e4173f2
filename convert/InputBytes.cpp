#include "convert/InputBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"
#include "convert/FileDescriptor.h"

namespace tabulix {

namespace {

// Asks for the buffer's untouched pages to come as huge pages where the system offers them: reading a
// large input then takes a page fault per 2 MiB instead of per 4 KiB, which halves the time the read
// takes. Only a hint; a small buffer is left alone.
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

// The most one read call is asked for; the system gives at most about this much anyway.
constexpr std::size_t MaxReadCall = std::size_t{1} << 30;

// Reads fd until it ends, into data (capacity bytes, none read yet, or no buffer at all), doubling the
// buffer whenever the bytes read leave no room for more and the three zeros. A buffer one byte longer
// than the bytes expected sees the end without growing.
InputBytes ReadUntilEnd(int fd, ReadCall read, InputBytes::Buffer data, std::size_t capacity) {
    std::uint64_t got = 0;
    for (;;) {
        if (!data || got + 3 >= capacity) {
            if (data) {
                if (capacity > std::numeric_limits<std::size_t>::max() / 2)
                    throw EOutOfMemory();
                capacity *= 2;
            }
            // realloc moves large blocks by remapping, so growing costs no copy of the bytes read.
            auto* grown = static_cast<unsigned char*>(std::realloc(data.get(), capacity));
            if (!grown)
                throw EOutOfMemory();
            static_cast<void>(data.release());
            data.reset(grown);
        }
        const ssize_t n =
            read(fd, data.get() + got, std::min(capacity - 3 - static_cast<std::size_t>(got), MaxReadCall));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowForErrno();
        }
        if (n == 0)
            break;
        got += static_cast<std::uint64_t>(n);
    }
    std::memset(data.get() + got, 0, 3);
    return InputBytes(std::move(data), got);
}

// The first buffer for an input that announces no size (a pipe, a device).
constexpr std::size_t PipeStart = 64 * 1024;

// The open input's status. A folder is refused (as EISDIR), and so is, where only regular files are
// taken, anything else that is not one.
struct stat RegularOrRefused(int fd, bool regularOnly) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowForErrno();
    if (S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode)))
        throw EInOutError(CodeAccessDenied, S_ISDIR(st.st_mode) ? EISDIR : 0);
    return st;
}

// Reads an open regular file of status st to its end and closes it.
InputBytes ReadRegularAndClose(FileDescriptor fd, const struct stat& st, ReadCall read) {
    // The size the file announces sizes the buffer, but the file is read to its end: it may shrink or
    // grow meanwhile, and some (those of /proc) announce no size at all.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > std::numeric_limits<std::size_t>::max() - 4)
        throw EOutOfMemory();
    const std::size_t capacity = std::max<std::size_t>(static_cast<std::size_t>(size) + 4, 4096);
    // calloc: zeroed pages come from the system untouched, so peak memory stays at the input's size.
    InputBytes::Buffer data(static_cast<unsigned char*>(std::calloc(capacity, 1)));
    if (!data)
        throw EOutOfMemory();
    AdviseHugePages(data.get(), capacity);
    InputBytes input = ReadUntilEnd(fd.Get(), read, std::move(data), capacity);
    if (::close(fd.Release()) != 0)
        ThrowForErrno();
    return input;
}

}  // namespace

InputBytes ReadWholeFile(const std::string& path) {
    return ReadWholeFile(path, ::read);
}

InputBytes ReadWholeFile(const std::string& path, ReadCall read) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below like any non-file.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        ThrowForOpenErrno(path, false);
    const struct stat st = RegularOrRefused(fd.Get(), true);
    return ReadRegularAndClose(std::move(fd), st, read);
}

InputBytes ReadAnyFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        ThrowForOpenErrno(path, false);
    const struct stat st = RegularOrRefused(fd.Get(), false);
    if (S_ISREG(st.st_mode))
        return ReadRegularAndClose(std::move(fd), st, ::read);
    InputBytes input = ReadUntilEnd(fd.Get(), ::read, nullptr, PipeStart);
    if (::close(fd.Release()) != 0)
        ThrowForErrno();
    return input;
}

InputBytes ReadWholeDescriptor(int fd) {
    // A regular file announces its size; a pipe starts small.
    struct stat st {};
    std::size_t capacity = PipeStart;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) < std::numeric_limits<std::size_t>::max() / 2)
        capacity = static_cast<std::size_t>(st.st_size) + 4;
    return ReadUntilEnd(fd, ::read, nullptr, capacity);
}

}  // namespace tabulix
