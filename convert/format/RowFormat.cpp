#include "convert/format/RowFormat.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "convert/format/VectorRows.h"

namespace tabulix {

namespace {

// "00" to "FF": each byte becomes two digits with one copy.
constexpr auto HexPairs = [] {
    std::array<char, 512> pairs{};
    constexpr char digits[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        pairs[2 * b] = digits[b >> 4];
        pairs[2 * b + 1] = digits[b & 15];
    }
    return pairs;
}();

// "0x" and the element's 2·W digits, most significant byte first.
template <int W>
char* FormatElement(char* p, const unsigned char* element) {
    p[0] = '0';
    p[1] = 'x';
    for (int i = 0; i < W; ++i)
        std::memcpy(p + 2 + 2 * i, &HexPairs[2 * element[W - 1 - i]], 2);
    return p + 2 + 2 * W;
}

template <int W, LineEnd End>
char* PortableRows(char* p, const unsigned char* row, std::uint64_t rows) {
    constexpr std::string_view end = LineEndText(End);
    for (std::uint64_t r = 0; r < rows; ++r, row += ElementsPerRow * W) {
        for (int k = 0; k < ElementsPerRow; ++k) {
            p = FormatElement<W>(p, row + k * W);
            *p++ = ',';
        }
        std::memcpy(p, end.data(), end.size());
        p += end.size();
    }
    return p;
}

#ifdef TABULIX_VECTOR_ROWS

// A full row is built in 16-character pieces. Each piece is the row's fixed characters ("0x", commas,
// the line end) with digits shuffled in from the row's digit vectors: vector j holds the two digits of
// each of the row's bytes 8j to 8j + 7, high digit first. The line end is part of the layout, so both
// kinds of row cost the same.
//
// What it buys, measured with the input streamed through one buffer (tabulix-convert, one thread, random
// input, page cache warm, best and median of 7 to 15 interleaved runs at load 27 to 36): at width 4,
// 0.070 s against 0.093 s for the portable rows at 64 MiB and 0.293 s against 0.402 s at 256 MiB (25% and
// 27% of the time); at width 1, 0.122 s against 0.153 s and 0.510 s against 0.643 s (20% and 21%; 26% by
// the medians at 256 MiB). It stays for the default width, where it buys a quarter.
template <int W, LineEnd End>
struct RowLayout {
    static constexpr int ElementChars = 2 * W + 3;
    static constexpr int RowChars = static_cast<int>(FullRowChars(static_cast<ElementWidth>(W), End));
    static constexpr int Pieces = (RowChars + 15) / 16;

    // Where the character at pos comes from in the digit vectors (2 · byte + 0 for the high digit, + 1
    // for the low one), or -1 for a fixed character.
    static constexpr int DigitSource(int pos) {
        const RowChar c = FullRowCharAt(static_cast<ElementWidth>(W), End, pos);
        return c.byte < 0 ? -1 : 2 * c.byte + (c.high ? 0 : 1);
    }
    static constexpr char FixedChar(int pos) {
        return FullRowCharAt(static_cast<ElementWidth>(W), End, pos).fixed;
    }
    static constexpr bool Draws(int piece, int vector) {
        for (int i = 0; i < 16; ++i) {
            const int source = DigitSource(16 * piece + i);
            if (source >= 0 && source / 16 == vector)
                return true;
        }
        return false;
    }
    // Shuffle controls per piece and vector; -128 gives a zero byte.
    static constexpr auto Shuffles = [] {
        std::array<std::array<std::array<signed char, 16>, W>, Pieces> controls{};
        for (int piece = 0; piece < Pieces; ++piece)
            for (int vector = 0; vector < W; ++vector)
                for (int i = 0; i < 16; ++i) {
                    const int source = DigitSource(16 * piece + i);
                    controls[piece][vector][i] =
                        static_cast<signed char>(source >= 0 && source / 16 == vector ? source % 16 : -128);
                }
        return controls;
    }();
    static constexpr auto Fixed = [] {
        std::array<std::array<char, 16>, Pieces> fixed{};
        for (int piece = 0; piece < Pieces; ++piece)
            for (int i = 0; i < 16; ++i)
                fixed[piece][i] = FixedChar(16 * piece + i);
        return fixed;
    }();
};

#define TABULIX_SSSE3 __attribute__((target("ssse3"), always_inline)) inline

template <int W, LineEnd End, int Piece, int Vector>
TABULIX_SSSE3 __m128i Digits(const __m128i* vectors) {
    if constexpr (RowLayout<W, End>::Draws(Piece, Vector)) {
        const auto* control = RowLayout<W, End>::Shuffles[Piece][Vector].data();
        return _mm_shuffle_epi8(vectors[Vector], _mm_loadu_si128(reinterpret_cast<const __m128i*>(control)));
    } else {
        return _mm_setzero_si128();
    }
}

template <int W, LineEnd End, int Piece, int... Vector>
TABULIX_SSSE3 void StorePiece(char* p, const __m128i* vectors, std::integer_sequence<int, Vector...>) {
    __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(RowLayout<W, End>::Fixed[Piece].data()));
    ((text = _mm_or_si128(text, Digits<W, End, Piece, Vector>(vectors))), ...);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * Piece), text);
}

template <int W, LineEnd End, int... Piece>
TABULIX_SSSE3 void StoreRow(char* p, const __m128i* vectors, std::integer_sequence<int, Piece...>) {
    (StorePiece<W, End, Piece>(p, vectors, std::make_integer_sequence<int, W>{}), ...);
}

// Writes up to 16 · Pieces - RowChars (7) characters past the text's end.
template <int W, LineEnd End>
__attribute__((target("ssse3"))) char* VectorRows(char* p, const unsigned char* row, std::uint64_t rows) {
    const __m128i digitChars =
        _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
    const __m128i lowNibble = _mm_set1_epi8(0x0F);
    using Layout = RowLayout<W, End>;
    for (std::uint64_t r = 0; r < rows; ++r, row += ElementsPerRow * W, p += Layout::RowChars) {
        __m128i vectors[W];
        for (int j = 0; j < W; ++j) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 8 * j));
            const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), lowNibble);
            const __m128i low = _mm_and_si128(bytes, lowNibble);
            vectors[j] = _mm_shuffle_epi8(digitChars, _mm_unpacklo_epi8(high, low));
        }
        StoreRow<W, End>(p, vectors, std::make_integer_sequence<int, Layout::Pieces>{});
    }
    return p;
}

static_assert(16 * RowLayout<4, LineEnd::Lf>::Pieces - RowLayout<4, LineEnd::Lf>::RowChars <=
              static_cast<int>(RowSlack));
static_assert(16 * RowLayout<4, LineEnd::CrLf>::Pieces - RowLayout<4, LineEnd::CrLf>::RowChars <=
              static_cast<int>(RowSlack));

#endif  // TABULIX_VECTOR_ROWS

template <int W, LineEnd End>
char* Rows(char* out, const unsigned char* bytes, std::uint64_t rows, RowFormatter formatter) {
#ifdef TABULIX_VECTOR_ROWS
    if (formatter == RowFormatter::Vector)
        return VectorRows<W, End>(out, bytes, rows);
#else
    (void)formatter;
#endif
    return PortableRows<W, End>(out, bytes, rows);
}

template <int W>
char* Rows(char* out, const unsigned char* bytes, std::uint64_t rows, LineEnd end, RowFormatter formatter) {
    return end == LineEnd::Lf ? Rows<W, LineEnd::Lf>(out, bytes, rows, formatter)
                              : Rows<W, LineEnd::CrLf>(out, bytes, rows, formatter);
}

template <int W>
char* LastRow(char* p, const unsigned char* bytes, std::size_t size, LineEnd end) {
    unsigned char padded[ElementsPerRow * W] = {};
    std::memcpy(padded, bytes, size);
    const std::size_t elements = (size + W - 1) / W;
    for (std::size_t k = 0; k < elements; ++k) {
        p = FormatElement<W>(p, padded + k * W);
        if (k + 1 < elements)
            *p++ = ',';
    }
    std::memcpy(p, "};", 2);
    const std::string_view text = LineEndText(end);
    std::memcpy(p + 2, text.data(), text.size());
    return p + 2 + text.size();
}

// "'\x", the byte's two digits and "'".
char* FormatCharElement(char* p, unsigned char byte) {
    std::memcpy(p, "'\\x", 3);
    std::memcpy(p + 3, &HexPairs[2 * byte], 2);
    p[5] = '\'';
    return p + CharElementChars;
}

template <int W>
char* Elements(char* p, const unsigned char* bytes, std::size_t size) {
    unsigned char padded[ElementsPerRow * W] = {};
    std::memcpy(padded, bytes, size);
    const std::size_t elements = (size + W - 1) / W;
    for (std::size_t k = 0; k < elements; ++k) {
        if (k > 0)
            *p++ = ',';
        p = FormatElement<W>(p, padded + k * W);
    }
    return p;
}

}  // namespace

RowFormatter FastestRowFormatter() noexcept {
    return ProcessorRunsVectorRows() ? RowFormatter::Vector : RowFormatter::Portable;
}

char* FormatFullRows(char* out, const unsigned char* bytes, std::uint64_t rows, ElementWidth width,
                     LineEnd end, RowFormatter formatter) {
    switch (width) {
        case ElementWidth::One:
            return Rows<1>(out, bytes, rows, end, formatter);
        case ElementWidth::Two:
            return Rows<2>(out, bytes, rows, end, formatter);
        case ElementWidth::Four:
            break;
    }
    return Rows<4>(out, bytes, rows, end, formatter);
}

char* FormatLastRow(char* out, const unsigned char* bytes, std::size_t size, ElementWidth width,
                    LineEnd end) {
    switch (width) {
        case ElementWidth::One:
            return LastRow<1>(out, bytes, size, end);
        case ElementWidth::Two:
            return LastRow<2>(out, bytes, size, end);
        case ElementWidth::Four:
            break;
    }
    return LastRow<4>(out, bytes, size, end);
}

char* FormatFullCharRows(char* out, const unsigned char* bytes, std::uint64_t rows, LineEnd end) {
    const std::string_view text = LineEndText(end);
    for (std::uint64_t r = 0; r < rows; ++r) {
        for (int k = 0; k < ElementsPerRow; ++k) {
            out = FormatCharElement(out, *bytes++);
            *out++ = ',';
        }
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
    return out;
}

char* FormatElements(char* out, const unsigned char* bytes, std::size_t size, ElementWidth width,
                     bool chars) {
    if (chars) {
        for (std::size_t k = 0; k < size; ++k) {
            if (k > 0)
                *out++ = ',';
            out = FormatCharElement(out, bytes[k]);
        }
        return out;
    }
    switch (width) {
        case ElementWidth::One:
            return Elements<1>(out, bytes, size);
        case ElementWidth::Two:
            return Elements<2>(out, bytes, size);
        case ElementWidth::Four:
            break;
    }
    return Elements<4>(out, bytes, size);
}

}  // namespace tabulix
