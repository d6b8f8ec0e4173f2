#include "convert/ArrayWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "convert/Errors.h"
#include "convert/HelperThread.h"
#include "convert/InputReading.h"
#include "convert/RowFormat.h"
#include "convert/RuntimeFile.h"

namespace tabulix {

namespace {

std::string_view TypeWord(ElementWidth width) {
    switch (width) {
        case 1:
            return "unsigned char\t";
        case 2:
            return "unsigned short\t";
        default:
            return "unsigned int\t";
    }
}

// The rows are formatted in chunks of whole rows, about this many characters each; the file takes each
// chunk in one call, without copying it. Measured from 128 KiB to 4 MiB: 2 MiB wrote fastest.
constexpr std::size_t ChunkChars = 2 << 20;

struct FreeText {
    void operator()(char* p) const noexcept { std::free(p); }
};
using TextBuffer = std::unique_ptr<char, FreeText>;

TextBuffer AllocateText(std::size_t size) {
    TextBuffer text(static_cast<char*>(std::malloc(size)));
    if (!text)
        throw EOutOfMemory();
    return text;
}

// FormatChunk: char* (char* out, std::uint64_t chunk), formats chunk number `chunk` at out and returns
// the end of its text; a chunk needs at most `capacity` characters.
template <class FormatChunk>
void WriteChunks(TextOutputFile& out, std::uint64_t chunks, std::size_t capacity, const FormatChunk& format) {
    const TextBuffer text = AllocateText(capacity);
    for (std::uint64_t i = 0; i < chunks; ++i)
        out.Write(text.get(), static_cast<std::size_t>(format(text.get(), i) - text.get()));
}

// What the turn holds once a thread has failed: no chunk's number, so that every waiting thread wakes
// and stops.
constexpr std::uint64_t Stopped = ~std::uint64_t{0};

// Waits until turn holds mine (true) or Stopped (false). (Spinning first gained nothing measurable: with
// chunks this large the turns are few.)
bool AwaitTurn(const std::atomic<std::uint64_t>& turn, std::uint64_t mine) {
    for (;;) {
        const std::uint64_t now = turn.load(std::memory_order_acquire);
        if (now == mine)
            return true;
        if (now == Stopped)
            return false;
        turn.wait(now, std::memory_order_acquire);
    }
}

// The same on two threads, this one and a helper, taking the chunks in turns: each formats its chunk
// while the other hands its own to the file, then waits for its turn and writes its chunk itself. The
// kernel so copies text from the cache of the core that just formatted it; handed to another core, the
// copy took half as long again. The first failure in chunk order (a write, or a formatter's throw) stops
// both and is rethrown here; the helper is joined before this returns or throws. Returns false, having
// written nothing, when no thread can be started.
template <class FormatChunk>
bool WriteChunksInTurns(TextOutputFile& out, std::uint64_t chunks, std::size_t capacity,
                        const FormatChunk& format) {
    std::array<TextBuffer, 2> texts{AllocateText(capacity), AllocateText(capacity)};
    std::atomic<std::uint64_t> turn = 0;  // the chunk to be written next, or Stopped
    std::exception_ptr failure;           // set by the thread whose turn it is, before Stopped

    const auto takeTurns = [&](unsigned self) {
        char* const text = texts[self].get();
        for (std::uint64_t i = self; i < chunks; i += 2) {
            std::exception_ptr failed;
            std::size_t size = 0;
            try {
                size = static_cast<std::size_t>(format(text, i) - text);
            } catch (...) {
                failed = std::current_exception();
            }
            if (!AwaitTurn(turn, i))
                return;
            if (!failed) {
                try {
                    out.Write(text, size);
                } catch (...) {
                    failed = std::current_exception();
                }
            }
            if (failed)
                failure = failed;
            turn.store(failed ? Stopped : i + 1, std::memory_order_release);
            turn.notify_all();
            if (failed)
                return;
        }
    };
    std::thread helper;
    try {
        helper = StartHelperThread([&] { takeTurns(1); });
    } catch (const std::system_error&) {
        return false;
    }
    takeTurns(0);
    helper.join();
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

// The element rows for count > 0 bytes: every row but the last is full and goes through the fast
// formatter in chunks; the last row and the array's end follow.
void WriteRows(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count, ElementWidth width,
               const AwaitBytes& awaitBytes) {
    const std::uint64_t rowBytes = ElementsPerRow * static_cast<std::uint64_t>(width);
    const std::uint64_t elements = count / width + (count % width != 0 ? 1 : 0);
    const std::uint64_t fullRows = (elements - 1) / ElementsPerRow;
    const std::size_t rowChars = FullRowChars(width);
    const std::uint64_t chunkRows = ChunkChars / rowChars;
    const std::uint64_t chunks = (fullRows + chunkRows - 1) / chunkRows;
    const RowFormatter formatter = FastestRowFormatter();

    if (chunks > 0) {
        const auto formatChunk = [&](char* text, std::uint64_t chunk) {
            const std::uint64_t first = chunk * chunkRows;
            const std::uint64_t rows = std::min(chunkRows, fullRows - first);
            if (awaitBytes)
                awaitBytes((first + rows) * rowBytes);
            return FormatFullRows(text, bytes + first * rowBytes, rows, width, formatter);
        };
        const std::size_t capacity =
            static_cast<std::size_t>(std::min(chunkRows, fullRows)) * rowChars + RowSlack;
        if (chunks < 2 || !WriteChunksInTurns(out, chunks, capacity, formatChunk))
            WriteChunks(out, chunks, capacity, formatChunk);
    }

    char last[FullRowChars(4) + 2 + RowSlack];
    const std::uint64_t done = fullRows * rowBytes;
    if (awaitBytes)
        awaitBytes(count);
    const char* end = FormatLastRow(last, bytes + done, static_cast<std::size_t>(count - done), width);
    out.Write(last, static_cast<std::size_t>(end - last));
}

// "extern", the qualified type word, the identifier and the bounds, then ";".
void WriteExternDeclaration(TextOutputFile& out, ElementWidth width, std::string_view identifier,
                            bool constant, std::string_view bounds) {
    out.Write(constant ? "extern const " : "extern ");
    out.Write(TypeWord(width));
    out.Write(identifier);
    out.Write(bounds);
    out.Write(";\r\n");
}

// The declaration before the definition. "extern \"C\"" names the language and is a declaration by
// itself; C has no such word and gets plain "extern".
void WriteLinkageDeclaration(TextOutputFile& out, ElementWidth width, std::string_view identifier,
                             bool constant) {
    out.Write("#ifdef __cplusplus\r\n");
    out.Write(constant ? "extern \"C\" const " : "extern \"C\" ");
    out.Write(TypeWord(width));
    out.Write(identifier);
    out.Write("[];\r\n#else\r\n");
    WriteExternDeclaration(out, width, identifier, constant, "[]");
    out.Write("#endif\r\n");
}

}  // namespace

ElementWidth SettleWidth(ElementWidth width) noexcept {
    if (width <= 1)
        return 1;
    if (width == 2)
        return 2;
    return 4;
}

void WriteArraySource(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count,
                      ElementWidth width, std::string_view identifier, const ArrayHead& head,
                      const AwaitBytes& awaitBytes) {
    width = SettleWidth(width);
    if (head.declaredFirst)
        WriteLinkageDeclaration(out, width, identifier, head.constant);
    if (head.constant)
        out.Write("const ");
    out.Write(TypeWord(width));
    out.Write(identifier);
    out.Write("[]={\r\n");
    if (count == 0) {
        out.Write("};\r\n");
        return;
    }
    WriteRows(out, bytes, count, width, awaitBytes);
}

void WriteArrayWhileReading(TextOutputFile& out, InputReading& input, ElementWidth width,
                            std::string_view identifier, const ArrayHead& head) {
    struct EndedEarly {};
    try {
        WriteArraySource(out, input.Data(), input.Size(), width, identifier, head, [&](std::uint64_t end) {
            if (!input.AwaitBytes(end))
                throw EndedEarly{};
        });
        input.Finish();
        return;
    } catch (const EndedEarly&) {
        input.Finish();  // throws the failed read, if that is why
    } catch (...) {
        input.Finish();
        throw;
    }
    // The file ended early: the text so far was for bytes that are not there.
    out.Rewind();
    WriteArraySource(out, input.Data(), input.Size(), width, identifier, head);
}

std::uint64_t ElementCount(std::uint64_t count, ElementWidth width) noexcept {
    const auto w = static_cast<std::uint64_t>(SettleWidth(width));
    return count / w + (count % w != 0 ? 1 : 0);
}

void WriteArrayHeader(TextOutputFile& out, std::uint64_t count, ElementWidth width,
                      std::string_view identifier, bool constant, std::string_view guard) {
    width = SettleWidth(width);
    out.Write("#ifndef ");
    out.Write(guard);
    out.Write("\r\n#define ");
    out.Write(guard);
    out.Write("\r\n#ifdef __cplusplus\r\nextern \"C\" {\r\n#endif\r\n");
    std::string bounds = std::to_string(ElementCount(count, width));
    bounds.insert(bounds.begin(), '[');
    bounds.push_back(']');
    WriteExternDeclaration(out, width, identifier, constant, bounds);
    out.Write("#ifdef __cplusplus\r\n}\r\n#endif\r\n#endif\r\n");
}

}  // namespace tabulix
