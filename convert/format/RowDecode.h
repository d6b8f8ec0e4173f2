#pragma once
// The element rows of an array text read back: full rows (RowFormat.h) decoded into their bytes, the twin
// of the row formatters. Anything unusual in a row (its last, a wrong character) stops a decoder, and the
// reader's checks one element at a time then tell where.

#include <array>
#include <cstddef>

#include "convert/format/ElementWidth.h"
#include "convert/format/LineEnd.h"

namespace tabulix {

// The value of an upper-case hexadecimal digit; 0xFF for every other byte.
inline constexpr std::array<unsigned char, 256> HexDigitValues = [] {
    std::array<unsigned char, 256> table{};
    table.fill(0xFF);
    for (int i = 0; i < 10; ++i)
        table['0' + i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 6; ++i)
        table['A' + i] = static_cast<unsigned char>(10 + i);
    return table;
}();

enum class RowDecoding {
    Portable,  // a row at a time, any processor
    Vector,    // sixteen characters at a time with byte shuffles (x86-64 with SSSE3)
};

// The fastest decoding this processor runs.
RowDecoding FastestRowDecoding() noexcept;

// Decodes up to rows full rows of text into out (ElementsPerRow · width bytes each), stopping before the
// first in which anything differs, and returns how many it decoded. It may read up to RowDecodeOverread
// bytes past the last row.
using RowDecoder = std::size_t (*)(const char* text, std::size_t rows, unsigned char* out);
inline constexpr std::size_t RowDecodeOverread = 16;

// The decoder of full rows at the width with the line end, the way rows names (Vector only where this
// processor runs it).
RowDecoder RowDecoderFor(ElementWidth width, LineEnd end, RowDecoding rows);

}  // namespace tabulix
