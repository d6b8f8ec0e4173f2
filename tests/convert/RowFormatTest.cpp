// The array text at sizes around rows, 128-byte blocks and the writer's chunks, with either line end,
// against a plain formatter written from the description of the text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "TempDir.h"
#include "convert/files/ByteSource.h"
#include "convert/files/TextOutputFile.h"
#include "convert/format/ArrayWriter.h"
#include "convert/format/RowFormat.h"

namespace tabulix::test {
namespace {

// One element at a time: little-endian value, zero-padded at the end, "0x%0*X", commas between, eight
// to a row, each line ending in lineEnd.
std::string ReferenceRows(const std::string& bytes, int width, bool endArray, const std::string& lineEnd) {
    std::string text;
    const std::size_t elements = (bytes.size() + width - 1) / width;
    for (std::size_t e = 0; e < elements; ++e) {
        unsigned long value = 0;
        for (int i = width - 1; i >= 0; --i) {
            const std::size_t at = e * width + i;
            value = value << 8 | (at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u);
        }
        char element[16];
        std::snprintf(element, sizeof element, "0x%0*lX", 2 * width, value);
        text += element;
        if (e + 1 < elements || !endArray)
            text += ',';
        if ((e + 1) % 8 == 0 && (e + 1 < elements || !endArray))
            text += lineEnd;
    }
    if (endArray)
        text += "};" + lineEnd;
    return text;
}

std::string ReferenceSource(const std::string& bytes, int width, const std::string& identifier,
                            const std::string& lineEnd) {
    const char* type = width == 1 ? "unsigned char" : width == 2 ? "unsigned short" : "unsigned int";
    return std::string(type) + "\t" + identifier + "[]={" + lineEnd +
           ReferenceRows(bytes, width, true, lineEnd);
}

constexpr LineEnd LineEnds[] = {LineEnd::CrLf, LineEnd::Lf};

// Where two long texts first differ, for a readable failure.
std::string FirstDifference(const std::string& got, const std::string& expected) {
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at) + ": got \"" + got.substr(at, 24) +
           "\", expected \"" + expected.substr(at, 24) + "\"";
}

TEST(ArrayText, MatchesPlainFormatterAtAwkwardSizes) {
    TempDir dir;
    for (const LineEnd lineEnd : LineEnds)
        for (const ElementWidth elementWidth : {ElementWidth::One, ElementWidth::Two, ElementWidth::Four}) {
            const auto width = static_cast<std::size_t>(Bytes(elementWidth));
            const std::size_t rowBytes = 8 * width;
            // The rows that fill the file's buffer, which is also the size of the writer's chunks.
            const std::size_t bufferRows = TextOutputFile::BufferSize / FullRowChars(elementWidth, lineEnd);
            std::vector<std::size_t> sizes = {1, 2, 3, 5, rowBytes - 1, rowBytes, rowBytes + 1,
                                              4 * rowBytes - 1,
                                              // the text crosses its first, second and tenth 128-byte block
                                              128 / width, 256 / width + 3, 1280 / width + 1};
            for (const std::size_t chunks : {1, 2, 3})
                for (const std::size_t shift : {rowBytes - 1, rowBytes, rowBytes + 1, 2 * rowBytes + 1})
                    sizes.push_back(chunks * bufferRows * rowBytes + shift - rowBytes);
            for (const std::size_t size : sizes) {
                SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(size) + " bytes, " +
                             (lineEnd == LineEnd::Lf ? "LF" : "CR LF"));
                const std::string bytes = RandomBytes(size, static_cast<unsigned>(size * 7 + width));
                TextOutputFile out(dir / "out.C");
                WriteArraySource(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 elementWidth, "out", {}, lineEnd);
                out.Close();
                const std::string got = ReadFile(dir / "out.C");
                const std::string expected =
                    ReferenceSource(bytes, static_cast<int>(width), "out", std::string(LineEndText(lineEnd)));
                EXPECT_TRUE(got == expected) << FirstDifference(got, expected);
            }
        }
}

// Hands bytes in pieces of the sizes given in turn, the last size repeated.
class PieceSource final : public ByteSource {
  public:
    PieceSource(const std::string& bytes, std::vector<std::size_t> sizes) : bytes_(bytes), sizes_(sizes) {}
    std::span<const unsigned char> Next() override {
        const std::size_t size = std::min(sizes_[std::min(next_, sizes_.size() - 1)], bytes_.size() - at_);
        ++next_;
        const auto* piece = reinterpret_cast<const unsigned char*>(bytes_.data()) + at_;
        at_ += size;
        return {piece, size};
    }

  private:
    const std::string& bytes_;
    std::vector<std::size_t> sizes_;
    std::size_t next_ = 0, at_ = 0;
};

// The text is the same wherever the input's pieces end: within a row, at its end, one byte after, with
// the last row full or not.
TEST(ArrayText, TheSameWhereverThePiecesEnd) {
    TempDir dir;
    for (const ElementWidth width : {ElementWidth::One, ElementWidth::Two, ElementWidth::Four}) {
        const std::size_t rowBytes = 8 * static_cast<std::size_t>(Bytes(width));
        const std::vector<std::vector<std::size_t>> cuts = {
            {1}, {rowBytes - 1}, {rowBytes}, {rowBytes + 1}, {3, rowBytes}, {2 * rowBytes, 1}, {100'003}};
        for (const std::size_t size : {rowBytes, 3 * rowBytes, 3 * rowBytes + 1, std::size_t{300'007}}) {
            const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
            TextOutputFile whole(dir / "whole.C");
            WriteArraySource(whole, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), width,
                             "t");
            whole.Close();
            for (const std::vector<std::size_t>& cut : cuts) {
                SCOPED_TRACE("width " + std::to_string(Bytes(width)) + ", " + std::to_string(size) +
                             " bytes, pieces from " + std::to_string(cut[0]));
                PieceSource input(bytes, cut);
                TextOutputFile out(dir / "pieces.C");
                EXPECT_EQ(WriteArraySource(out, input, width, "t"), size);
                out.Close();
                EXPECT_TRUE(ReadFile(dir / "pieces.C") == ReadFile(dir / "whole.C"));
            }
        }
    }
}

// Both formatters, the one this processor does not pick included, write the same full rows; the
// vector one is checked only where it runs.
TEST(ArrayText, EveryFormatterWritesTheSameRows) {
    std::vector<RowFormatter> formatters = {RowFormatter::Portable};
    if (FastestRowFormatter() == RowFormatter::Vector)
        formatters.push_back(RowFormatter::Vector);
    for (const RowFormatter formatter : formatters)
        for (const LineEnd lineEnd : LineEnds) {
            for (const int width : {1, 2, 4}) {
                for (const std::size_t rows : {1, 2, 3, 64}) {
                    SCOPED_TRACE("formatter " + std::to_string(static_cast<int>(formatter)) + ", width " +
                                 std::to_string(width) + ", " + std::to_string(rows) + " rows, " +
                                 (lineEnd == LineEnd::Lf ? "LF" : "CR LF"));
                    // 0x00 to 0xFF all appear, and random rows after them.
                    const std::string bytes =
                        (Sequence(256) + RandomBytes(rows * 8 * width, 3)).substr(0, rows * 8 * width);
                    std::vector<char> text(rows * FullRowChars(SettleWidth(width), lineEnd) + RowSlack);
                    char* end =
                        FormatFullRows(text.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                       rows, SettleWidth(width), lineEnd, formatter);
                    EXPECT_EQ(std::string(text.data(), end),
                              ReferenceRows(bytes, width, false, std::string(LineEndText(lineEnd))));
                }
            }
        }
}

}  // namespace
}  // namespace tabulix::test
