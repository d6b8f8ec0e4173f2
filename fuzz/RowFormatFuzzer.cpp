// The row formatters against a plain reference: the full rows from every formatter this processor runs,
// and the last row, for any bytes at any alignment and either line end. Input and output buffers are exactly
// as large as the formatters may use, so that a read or write past them is caught.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/format/RowFormat.h"

namespace {

using tabulix::ElementsPerRow;
using tabulix::ElementWidth;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// "0x" and the little-endian element in 2·width upper-case digits, its missing high bytes zero.
std::string ReferenceElement(const unsigned char* bytes, std::size_t available, int width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < available && i < static_cast<std::size_t>(width); ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", 2 * width, static_cast<unsigned>(value));
    return text;
}

std::string ReferenceFullRows(const unsigned char* bytes, std::size_t rows, int width,
                              std::string_view lineEnd) {
    std::string text;
    for (std::size_t i = 0; i < rows * ElementsPerRow; ++i) {
        text += ReferenceElement(bytes + i * width, width, width) + ",";
        if (i % ElementsPerRow == ElementsPerRow - 1)
            text += lineEnd;
    }
    return text;
}

std::string ReferenceLastRow(const unsigned char* bytes, std::size_t size, int width,
                             std::string_view lineEnd) {
    std::string text;
    for (std::size_t at = 0; at < size; at += width)
        text += (at ? "," : "") + ReferenceElement(bytes + at, size - at, width);
    return text + "};" + std::string(lineEnd);
}

// The formatter's text in a buffer of exactly the text's size and the slack the formatters may use.
template <typename Format>
void CheckText(const std::string& expected, Format format) {
    const auto buffer = std::make_unique<char[]>(expected.size() + tabulix::RowSlack);
    const char* end = format(buffer.get());
    Check(end == buffer.get() + expected.size());
    Check(std::memcmp(buffer.get(), expected.data(), expected.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const ElementWidth formatWidth =
        input.PickValueInArray({ElementWidth::One, ElementWidth::Two, ElementWidth::Four});
    const int width = tabulix::Bytes(formatWidth);
    const tabulix::LineEnd lineEnd = input.PickValueInArray({tabulix::LineEnd::CrLf, tabulix::LineEnd::Lf});
    const std::string_view lineEndText = tabulix::LineEndText(lineEnd);
    const std::size_t offset = input.ConsumeIntegralInRange<std::size_t>(0, 15);
    const std::vector<std::uint8_t> content = input.ConsumeRemainingBytes<std::uint8_t>();
    // The bytes end where their buffer ends.
    std::vector<unsigned char> buffer(offset + content.size());
    std::copy(content.begin(), content.end(), buffer.begin() + offset);
    const unsigned char* bytes = buffer.data() + offset;

    const std::size_t rowBytes = ElementsPerRow * static_cast<std::size_t>(width);
    const std::size_t rows = content.size() / rowBytes;
    const std::string fullRows = ReferenceFullRows(bytes, rows, width, lineEndText);
    std::vector<tabulix::RowFormatter> formatters = {tabulix::RowFormatter::Portable};
    if (tabulix::FastestRowFormatter() != tabulix::RowFormatter::Portable)
        formatters.push_back(tabulix::FastestRowFormatter());
    for (const tabulix::RowFormatter formatter : formatters)
        CheckText(fullRows, [&](char* out) {
            return tabulix::FormatFullRows(out, bytes, rows, formatWidth, lineEnd, formatter);
        });

    // The last row takes 1 to rowBytes bytes: those after the full rows, or a whole row's worth.
    const std::size_t rest = content.size() - rows * rowBytes;
    const std::size_t last = rest ? rest : std::min(content.size(), rowBytes);
    if (last) {
        const unsigned char* lastBytes = bytes + content.size() - last;
        CheckText(ReferenceLastRow(lastBytes, last, width, lineEndText), [&](char* out) {
            return tabulix::FormatLastRow(out, lastBytes, last, formatWidth, lineEnd);
        });
    }
    return 0;
}
