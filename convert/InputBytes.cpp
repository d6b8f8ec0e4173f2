#include "convert/InputBytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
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

}  // namespace

InputBytes ReadWholeFile(const std::string& path) {
    return ReadWholeFile(path, ::read);
}

InputBytes ReadWholeFile(const std::string& path, ReadCall read) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below like any non-file.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        ThrowForOpenErrno(path, false);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        ThrowForErrno();
    if (!S_ISREG(st.st_mode))
        throw EInOutError(CodeAccessDenied, S_ISDIR(st.st_mode) ? EISDIR : 0);

    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > std::numeric_limits<std::size_t>::max() - 3)
        throw EOutOfMemory();
    // calloc: zeroed pages come from the system untouched, so peak memory stays at the input's size.
    InputBytes::Buffer data(static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(size) + 3, 1)));
    if (!data)
        throw EOutOfMemory();
    AdviseHugePages(data.get(), static_cast<std::size_t>(size) + 3);

    // The file may shrink or grow meanwhile: read what is there, at most the size it had when opened.
    std::uint64_t got = 0;
    while (got < size) {
        const ssize_t n =
            read(fd.Get(), data.get() + got, static_cast<std::size_t>(std::min<std::uint64_t>(size - got, MaxReadCall)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowForErrno();
        }
        if (n == 0)
            break;
        got += static_cast<std::uint64_t>(n);
    }
    if (::close(fd.Release()) != 0)
        ThrowForErrno();
    return InputBytes(std::move(data), got);
}

InputBytes ReadWholeDescriptor(int fd) {
    // A regular file announces its size; a pipe starts small and doubles (realloc moves large blocks by
    // remapping, so growing costs no copy of the bytes read so far).
    struct stat st {};
    std::size_t capacity = 64 * 1024;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) < std::numeric_limits<std::size_t>::max() / 2)
        capacity = static_cast<std::size_t>(st.st_size) + 4;  // the slack, and room to see the end
    InputBytes::Buffer data;
    std::uint64_t got = 0;
    for (;;) {
        if (!data || got + 3 >= capacity) {
            if (data) {
                if (capacity > std::numeric_limits<std::size_t>::max() / 2)
                    throw EOutOfMemory();
                capacity *= 2;
            }
            auto* grown = static_cast<unsigned char*>(std::realloc(data.get(), capacity));
            if (!grown)
                throw EOutOfMemory();
            static_cast<void>(data.release());
            data.reset(grown);
        }
        const ssize_t n = ::read(fd, data.get() + got, capacity - 3 - got);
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

}  // namespace tabulix
