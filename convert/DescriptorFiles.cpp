// The file layer's entries for descriptors that are already open: standard input and output, and the
// temporary files the command line replaces its outputs through.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "convert/ErrnoCodes.h"
#include "convert/Errors.h"
#include "convert/RuntimeFile.h"

namespace tabulix {

InputBytes ReadWholeDescriptor(int fd) {
    InputBytes bytes;
    // A regular file announces its size; a pipe starts small and doubles (realloc moves large blocks by
    // remapping, so growing costs no copy of the bytes read so far).
    struct stat st {};
    std::size_t capacity = 64 * 1024;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) < std::numeric_limits<std::size_t>::max() / 2)
        capacity = static_cast<std::size_t>(st.st_size) + 4;  // the slack, and room to see the end
    std::uint64_t got = 0;
    for (;;) {
        if (!bytes.data_ || got + 3 >= capacity) {
            if (bytes.data_) {
                if (capacity > std::numeric_limits<std::size_t>::max() / 2)
                    throw EOutOfMemory();
                capacity *= 2;
            }
            auto* grown = static_cast<unsigned char*>(std::realloc(bytes.data_.get(), capacity));
            if (!grown)
                throw EOutOfMemory();
            static_cast<void>(bytes.data_.release());
            bytes.data_.reset(grown);
        }
        const ssize_t n = ::read(fd, bytes.data_.get() + got, capacity - 3 - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowForErrno();
        }
        if (n == 0)
            break;
        got += static_cast<std::uint64_t>(n);
    }
    std::memset(bytes.data_.get() + got, 0, 3);
    bytes.size_ = got;
    return bytes;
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

}  // namespace tabulix
