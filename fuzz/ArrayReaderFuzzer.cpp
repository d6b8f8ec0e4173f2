// The array reader on any text: what it reads is written again by the writer as the very same text, and
// what it refuses it refuses at a line and column inside the text (or at its end) on the line named.
// The text arrives in pieces of a size taken from its length, so that pieces end anywhere.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/ArrayReader.h"
#include "convert/ArrayWriter.h"
#include "convert/TextOutputFile.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The writer's text for the array read, in memory.
std::string Rewritten(const std::vector<unsigned char>& bytes, const tabulix::ArrayText& text) {
    const int fd = memfd_create("array", 0);
    Check(fd >= 0);
    {
        tabulix::TextOutputFile out{tabulix::FileDescriptor(dup(fd))};
        tabulix::WriteArraySource(out, bytes.data(), bytes.size(), text.width, text.identifier, text.head);
        out.Close();
    }
    std::string written(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    Check(pread(fd, written.data(), written.size(), 0) == static_cast<ssize_t>(written.size()));
    close(fd);
    // The writer ends lines in CR LF; an identifier read back holds no line end.
    if (text.lineEnd == "\n")
        written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
    return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t piece = 1 + size % 61;
    std::size_t handed = 0;
    const tabulix::ReadText read = [&](char* buffer, std::size_t room) {
        const std::size_t n = std::min({room, piece, text.size() - handed});
        std::memcpy(buffer, text.data() + handed, n);
        handed += n;
        return n;
    };
    try {
        tabulix::ArrayReader reader(read);
        const auto width = static_cast<std::size_t>(Bytes(reader.Text().width));
        std::vector<unsigned char> bytes;
        unsigned char elements[5 * 4];
        for (std::size_t n; (n = reader.Read(elements, 5)) > 0;)
            bytes.insert(bytes.end(), elements, elements + n * width);
        Check(reader.Elements() * width == bytes.size());
        Check(Rewritten(bytes, reader.Text()) == text);
    } catch (const tabulix::ArrayTextError& e) {
        // The line's start and end (its LF, or the text's end).
        std::size_t start = 0;
        for (std::uint64_t line = 1; line < e.Line(); ++line) {
            const std::size_t lf = text.find('\n', start);
            Check(lf != std::string::npos);
            start = lf + 1;
        }
        const std::size_t end = std::min(text.find('\n', start), text.size());
        Check(e.Column() >= 1 && start + e.Column() - 1 <= end);
        Check(std::strncmp(e.what(), "expected ", 9) == 0);
    }
    return 0;
}
