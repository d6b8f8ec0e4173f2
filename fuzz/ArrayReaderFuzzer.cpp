// The array reader on any text: what it reads is written again by the writer as the very same text (the
// bytes handed to the writer in pieces of a size taken from the text's length), and what it refuses it
// refuses at a line and column inside the text (or at its end) on the line named.
// The text arrives in pieces of a size taken from its length, so that pieces end anywhere, and is read
// with the portable rows and the fastest ones, which must agree to the byte and the column.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "convert/files/ByteSource.h"
#include "convert/files/TextOutputFile.h"
#include "convert/format/ArrayReader.h"
#include "convert/format/ArrayWriter.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The bytes in pieces of one size, as a file read through a small buffer hands them.
class Pieces final : public tabulix::ByteSource {
  public:
    Pieces(const std::vector<unsigned char>& bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::span<const unsigned char> Next() override {
        const std::size_t n = std::min(size_, bytes_.size() - at_);
        at_ += n;
        return {bytes_.data() + at_ - n, n};
    }

  private:
    const std::vector<unsigned char>& bytes_;
    std::size_t size_, at_ = 0;
};

// The writer's text for the array read, in memory, the bytes handed in pieces of piece bytes.
std::string Rewritten(const std::vector<unsigned char>& bytes, const tabulix::ArrayText& text,
                      std::size_t piece) {
    const int fd = memfd_create("array", 0);
    Check(fd >= 0);
    {
        tabulix::TextOutputFile out{tabulix::FileDescriptor(dup(fd))};
        Pieces input(bytes, piece);
        Check(tabulix::WriteArraySource(out, input, text.width, text.identifier, text.head, text.lineEnd) ==
              bytes.size());
        out.Close();
    }
    std::string written(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    Check(pread(fd, written.data(), written.size(), 0) == static_cast<ssize_t>(written.size()));
    close(fd);
    return written;
}

// What one reading gives: the bytes and the head, or where and why it refused.
struct Reading {
    bool refused = false;
    std::vector<unsigned char> bytes;
    tabulix::ArrayText text;
    std::uint64_t line = 0, column = 0;
    std::string message;
};

// Reads text arriving in pieces of piece bytes, asking for count elements at a time.
Reading Read(const std::string& text, std::size_t piece, std::size_t count, tabulix::RowDecoding rows) {
    std::size_t handed = 0;
    const tabulix::ReadText read = [&](char* buffer, std::size_t room) {
        const std::size_t n = std::min({room, piece, text.size() - handed});
        std::memcpy(buffer, text.data() + handed, n);
        handed += n;
        return n;
    };
    Reading reading;
    try {
        tabulix::ArrayReader reader(read, rows);
        const auto width = static_cast<std::size_t>(Bytes(reader.Text().width));
        std::vector<unsigned char> elements(count * width);
        for (std::size_t n; (n = reader.Read(elements.data(), count)) > 0;)
            reading.bytes.insert(reading.bytes.end(), elements.begin(),
                                 elements.begin() + static_cast<std::ptrdiff_t>(n * width));
        Check(reader.Elements() * width == reading.bytes.size());
        reading.text = reader.Text();
    } catch (const tabulix::ArrayTextError& e) {
        reading.refused = true;
        reading.line = e.Line();
        reading.column = e.Column();
        reading.message = e.what();
    }
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Small pieces and few elements a call one way, the whole text and many rows the other; with the
    // portable rows and the fastest ones, which must read alike.
    const Reading reading = Read(text, 1 + size % 61, 1 + size % 13, tabulix::RowDecoding::Portable);
    const Reading other = Read(text, size + 1, 4096, tabulix::FastestRowDecoding());
    Check(reading.refused == other.refused);
    if (!reading.refused) {
        Check(reading.bytes == other.bytes);
        Check(Rewritten(reading.bytes, reading.text, 1 + size % 67) == text);
        return 0;
    }
    Check(reading.line == other.line && reading.column == other.column && reading.message == other.message);
    // The line's start and end (its LF, or the text's end).
    std::size_t start = 0;
    for (std::uint64_t line = 1; line < reading.line; ++line) {
        const std::size_t lf = text.find('\n', start);
        Check(lf != std::string::npos);
        start = lf + 1;
    }
    const std::size_t end = std::min(text.find('\n', start), text.size());
    Check(reading.column >= 1 && start + reading.column - 1 <= end);
    Check(reading.message.starts_with("expected "));
    return 0;
}
