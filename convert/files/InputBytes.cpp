#include "convert/files/InputBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "convert/Errors.h"

namespace tabulix {

InputBytes ReadWholeFile(const std::string& path, ReadCall read) {
    InputFile file(path, InputKinds::RegularOnly, read);
    // The size the file announces sizes the buffer, but the file is read to its end: it may shrink or
    // grow meanwhile, and some (those of /proc) announce no size at all. A buffer one byte longer than
    // the bytes expected sees the end without growing.
    const std::uint64_t announced = file.AnnouncedSize();
    if (announced > std::numeric_limits<std::size_t>::max() - 4)
        throw EOutOfMemory();
    constexpr std::size_t page = 4096;
    std::size_t capacity =
        (std::max<std::size_t>(static_cast<std::size_t>(announced) + 4, page) + page - 1) / page * page;
    // Page-aligned, as the file's pages are: the kernel copies into it several times as fast as into a
    // buffer that is not so aligned. Its pages come from the system as zeros, untouched until read into,
    // so peak memory stays at the input's size; only the three zeros after the bytes are set.
    InputBytes::Buffer data(static_cast<unsigned char*>(AllocateAligned(page, capacity)));
    if (!data)
        throw EOutOfMemory();
    AdviseHugePages(data.get(), capacity);
    std::size_t got = 0;
    for (std::size_t n; (n = file.Read(data.get() + got, capacity - 3 - got)) > 0;) {
        got += n;
        if (got + 3 < capacity)
            continue;
        // Full, with room only for the three zeros: double it. realloc moves large blocks by remapping,
        // so growing costs no copy of the bytes read.
        if (capacity > std::numeric_limits<std::size_t>::max() / 2)
            throw EOutOfMemory();
        capacity *= 2;
        auto* grown = static_cast<unsigned char*>(ReallocateAligned(data.get(), page, capacity));
        if (!grown)
            throw EOutOfMemory();
        static_cast<void>(data.release());
        data.reset(grown);
    }
    file.Close();
    std::memset(data.get() + got, 0, 3);
    return InputBytes(std::move(data), got);
}

}  // namespace tabulix
