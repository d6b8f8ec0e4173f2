#pragma once
// The element rows of the array text. A full row is eight elements, each "0x", 2·W upper-case digits
// (most significant byte first; the bytes are little-endian) and ",", then the line end (CR LF, or LF).
// The last row ends the array instead: its elements are separated by commas and followed by "};" and
// the line end.

#include <cstddef>
#include <cstdint>

#include "convert/format/ElementWidth.h"
#include "convert/format/LineEnd.h"

namespace tabulix {

constexpr int ElementsPerRow = 8;

// Characters of one full row at width 1, 2 or 4: 42, 58 or 90 with CR LF, one fewer with LF.
constexpr std::size_t FullRowChars(ElementWidth width, LineEnd end = LineEnd::CrLf) {
    return ElementsPerRow * (2 * static_cast<std::size_t>(Bytes(width)) + 3) +
           static_cast<std::size_t>(LineEndChars(end));
}

// What stands at position pos (from 0) of a full row: a fixed character ("0", "x", ",", the line end) or
// a digit of one of the row's bytes. The vector formatter and the vector decoder of texts read back both
// build their shuffles from this one description.
struct RowChar {
    char fixed = 0;     // 0 where a digit stands, and past the row
    int byte = -1;      // where a digit stands: the row's byte it shows
    bool high = false;  // and whether it is that byte's high digit
};
constexpr RowChar FullRowCharAt(ElementWidth width, LineEnd end, int pos) {
    const int w = Bytes(width);
    const int elementChars = 2 * w + 3;
    const int elementsEnd = ElementsPerRow * elementChars;
    if (pos < 0 || pos >= static_cast<int>(FullRowChars(width, end)))
        return {};
    if (pos >= elementsEnd)
        return {LineEndText(end)[static_cast<std::size_t>(pos - elementsEnd)], -1, false};
    const int offset = pos % elementChars;
    if (offset == 0 || offset == 1 || offset == elementChars - 1)
        return {offset == 0 ? '0' : offset == 1 ? 'x' : ',', -1, false};
    // Most significant byte first: the element's bytes are little-endian.
    const int digit = offset - 2;
    return {0, pos / elementChars * w + (w - 1 - digit / 2), digit % 2 == 0};
}

// The formatters may write up to this many bytes past the end of the text they return; a buffer needs
// this room after its last row.
inline constexpr std::size_t RowSlack = 16;

enum class RowFormatter {
    Portable,  // one element at a time, any processor
    Vector,    // sixteen characters at a time with byte shuffles (x86-64 with SSSE3)
};

// The fastest formatter this processor runs.
RowFormatter FastestRowFormatter() noexcept;

// Formats rows full rows of bytes (ElementsPerRow · width bytes each) at out and
// returns the end of the text. The Vector formatter must be one this processor runs.
char* FormatFullRows(char* out, const unsigned char* bytes, std::uint64_t rows, ElementWidth width,
                     LineEnd end, RowFormatter formatter);

// Formats the last row from its 1 to ElementsPerRow · width bytes, padding a partial element with zero
// bytes, and the array's end; returns the end of the text (at most FullRowChars(width) + 2 characters).
char* FormatLastRow(char* out, const unsigned char* bytes, std::size_t size, ElementWidth width, LineEnd end);

// Rows of char elements, each "'\x", two upper-case digits and "'", for the char type, where C++ takes
// no 0x80 and above as char without a cast (a narrowing conversion). A full row is eight of them, each
// with its ",", then the line end.
constexpr std::size_t CharElementChars = 6;
constexpr std::size_t FullCharRowChars(LineEnd end = LineEnd::CrLf) {
    return ElementsPerRow * (CharElementChars + 1) + static_cast<std::size_t>(LineEndChars(end));
}
char* FormatFullCharRows(char* out, const unsigned char* bytes, std::uint64_t rows, LineEnd end);

// The elements of bytes[0, size) (at most a row's), separated by ",", nothing after the last: char
// elements where chars says so (width 1), else the width's; a partial last element padded with zeros.
char* FormatElements(char* out, const unsigned char* bytes, std::size_t size, ElementWidth width, bool chars);

}  // namespace tabulix
