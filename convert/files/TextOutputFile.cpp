#include "convert/files/TextOutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "convert/Errors.h"
#include "convert/files/OutputCalls.h"

namespace tabulix {

TextOutputFile::TextOutputFile(const std::string& path) {
    TakeBuffer();  // before the file is created, so a failure here leaves no file behind
    text_ = buffer_.get();
    fd_ = CreateOutputFile(path);
    LearnKind();
}

TextOutputFile::TextOutputFile(FileDescriptor fd) : fd_(std::move(fd)) {
    TakeBuffer();
    start_ = OutputStart(fd_.Get());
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
    CloseOutput(std::move(fd_));
}

void TextOutputFile::WriteOut(std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        std::size_t n = 0;
        try {
            n = WriteSome(fd_.Get(), text_ + done, size - done);
        } catch (const EInOutError&) {
            CutToWholeBlocks();
            throw;
        }
        written_ += n;
        done += n;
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
    buffer_.reset(static_cast<char*>(AllocateAligned(64, Capacity + 64)));
    if (!buffer_)
        throw EOutOfMemory();
}

void TextOutputFile::LearnKind() {
    regular_ = IsRegularOutput(fd_.Get());
}

void TextOutputFile::CutToWholeBlocks() {
    if (written_ % BlockSize == 0)
        return;
    // Cut the part of a block that got through, so the file holds only whole blocks; where that fails
    // the error stands all the same.
    written_ -= written_ % BlockSize;
    CutOutput(fd_.Get(), start_ + written_);
}

}  // namespace tabulix
