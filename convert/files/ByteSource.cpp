/*
 * Streams a file through one reused buffer and closes it as soon as a read returns nothing.
 */
#include "convert/files/ByteSource.h"

#include <cstdlib>
#include <utility>

#include "convert/Errors.h"

namespace tabulix {

StreamedInput::StreamedInput(InputFile file)
    : file_(std::move(file)), buffer_(static_cast<unsigned char*>(AllocateAligned(4096, BlockSize))) {
    if (!buffer_)
        throw EOutOfMemory();
}

std::span<const unsigned char> StreamedInput::Next() {
    // The file is closed by then, so a further call must not read it.
    if (ended_)
        return {};
    const std::size_t n = file_.Read(buffer_.get(), BlockSize);
    if (n == 0) {
        ended_ = true;
        file_.Close();
    }
    return {buffer_.get(), n};
}

}  // namespace tabulix
