// The input file on POSIX systems.

#include "convert/files/InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "convert/Errors.h"
#include "convert/files/ErrnoCodes.h"

namespace tabulix {

namespace {

// The most one read call is asked for; the system gives at most about this much anyway.
constexpr std::size_t MaxReadCall = std::size_t{1} << 30;

// The open input's status. A folder is refused (as EISDIR), and so is, where only regular files are
// taken, anything else that is not one.
struct stat RegularOrRefused(int fd, InputKinds kinds) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowForErrno();
    if (S_ISDIR(st.st_mode) || (kinds == InputKinds::RegularOnly && !S_ISREG(st.st_mode)))
        throw EInOutError(CodeAccessDenied, S_ISDIR(st.st_mode) ? EISDIR : 0);
    return st;
}

std::uint64_t Announced(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

InputFile::InputFile(FileDescriptor owned, int fd, ReadCall read)
    : owned_(std::move(owned)), fd_(fd), read_(read ? read : ::read) {}

InputFile::InputFile(const std::string& path, InputKinds kinds, ReadCall read) {
    // O_NONBLOCK where only regular files are taken: opening a FIFO must not wait for a writer; it is
    // refused below like any other file that is not a regular one.
    const int nonBlocking = kinds == InputKinds::RegularOnly ? O_NONBLOCK : 0;
    owned_ = FileDescriptor(::open(path.c_str(), O_RDONLY | nonBlocking | O_CLOEXEC));
    if (owned_.Get() < 0)
        ThrowForOpenErrno(path, false);
    fd_ = owned_.Get();
    read_ = read ? read : ::read;
    announced_ = Announced(RegularOrRefused(fd_, kinds));
}

InputFile InputFile::StandardInput() {
    InputFile input(FileDescriptor(), STDIN_FILENO, nullptr);
    input.announced_ = Announced(RegularOrRefused(STDIN_FILENO, InputKinds::Any));
    return input;
}

std::size_t InputFile::Read(unsigned char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = read_(fd_, buffer, std::min(size, MaxReadCall));
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            ThrowForErrno();
    }
}

void InputFile::Close() {
    if (owned_.Get() >= 0 && ::close(owned_.Release()) != 0)
        ThrowForErrno();
}

void AdviseHugePages(void* buffer, std::size_t size) noexcept {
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

}  // namespace tabulix
