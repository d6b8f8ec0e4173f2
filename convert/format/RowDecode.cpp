#include "convert/format/RowDecode.h"

#include <array>
#include <utility>

#include "convert/format/RowFormat.h"
#include "convert/format/VectorRows.h"

namespace tabulix {

namespace {

// One full row of W-byte elements at p with its line end (LF or CR LF), all readable: decodes it into out
// and returns true, or returns false where anything in it differs. Its bytes are all checked before one
// branch.
template <int W, LineEnd End>
bool PortableRow(const char* p, unsigned char* out) {
    unsigned bad = 0;
    for (int element = 0; element < ElementsPerRow; ++element, p += 2 * W + 3, out += W) {
        bad |= static_cast<unsigned>(p[0] ^ '0') | static_cast<unsigned>(p[1] ^ 'x') |
               static_cast<unsigned>(p[2 * W + 2] ^ ',');
        for (int i = 0; i < W; ++i) {
            const unsigned high = HexDigitValues[static_cast<unsigned char>(p[2 + 2 * i])];
            const unsigned low = HexDigitValues[static_cast<unsigned char>(p[3 + 2 * i])];
            bad |= (high | low) & 0xF0;
            out[W - 1 - i] = static_cast<unsigned char>(high << 4 | low);
        }
    }
    if constexpr (End == LineEnd::Lf)
        return (bad | static_cast<unsigned>(p[0] ^ '\n')) == 0;
    return (bad | static_cast<unsigned>(p[0] ^ '\r') | static_cast<unsigned>(p[1] ^ '\n')) == 0;
}

// Full rows at p: decodes them into out up to the first in which anything differs, and returns how many
// it decoded; the checks one element at a time then tell where.
template <int W, LineEnd End>
std::size_t PortableRows(const char* p, std::size_t rows, unsigned char* out) {
    constexpr std::size_t rowChars = FullRowChars(static_cast<ElementWidth>(W), End);
    std::size_t done = 0;
    for (; done < rows && PortableRow<W, End>(p, out); ++done, p += rowChars, out += ElementsPerRow * W) {
    }
    return done;
}

#ifdef TABULIX_VECTOR_ROWS

// The same sixteen characters at a time: each piece of the row is checked against the row's fixed
// characters and for digits where digits stand, its digits turned into their values, and the values
// shuffled into the element bytes, high digit and low digit apart. Reads up to 16 · Pieces - RowChars
// (7) bytes past the last row. Against the portable rows (bench/run, a 64 MiB input's text, best of 5,
// two runs) it halves the time of --check and --extract at width 1 (0.08 s instead of 0.16 s, 0.085 s
// instead of 0.17 s) and takes 40% off at width 4 (0.047 s instead of 0.08 s, 0.055 s instead of 0.09
// to 0.11 s); with the portable rows both took longer than the conversion itself.
template <int W, LineEnd End>
struct RowText {
    static constexpr int RowChars = static_cast<int>(FullRowChars(static_cast<ElementWidth>(W), End));
    static constexpr int Pieces = (RowChars + 15) / 16;
    static constexpr int Outputs = (ElementsPerRow * W + 15) / 16;

    using Bytes16 = std::array<signed char, 16>;
    struct Piece {
        Bytes16 fixed;    // the fixed characters
        Bytes16 isFixed;  // -1 where a fixed character stands
        Bytes16 isDigit;  // -1 where a digit stands
        // Per output vector: where its bytes' high and low digits stand in this piece, -128 elsewhere.
        std::array<Bytes16, Outputs> high, low;
        std::array<bool, Outputs> draws;
    };
    static constexpr auto Layout = [] {
        std::array<Piece, Pieces> pieces{};
        for (int piece = 0; piece < Pieces; ++piece) {
            Piece& p = pieces[piece];
            for (auto* control : {&p.high, &p.low})
                for (Bytes16& output : *control)
                    output.fill(-128);
            for (int i = 0; i < 16; ++i) {
                const RowChar c = FullRowCharAt(static_cast<ElementWidth>(W), End, 16 * piece + i);
                p.fixed[i] = static_cast<signed char>(c.fixed);
                p.isFixed[i] = c.fixed != 0 ? -1 : 0;
                p.isDigit[i] = c.byte >= 0 ? -1 : 0;
                if (c.byte >= 0) {
                    (c.high ? p.high : p.low)[c.byte / 16][c.byte % 16] = static_cast<signed char>(i);
                    p.draws[c.byte / 16] = true;
                }
            }
        }
        return pieces;
    }();
};

#define TABULIX_SSSE3 __attribute__((target("ssse3"), always_inline)) inline

TABULIX_SSSE3 __m128i Load(const signed char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

template <int W, LineEnd End, int Index>
TABULIX_SSSE3 void DecodePiece(const char* p, __m128i& bad, __m128i* outputs) {
    const auto& layout = RowText<W, End>::Layout[Index];
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * Index));
    const __m128i fromZero = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const __m128i fromA = _mm_sub_epi8(text, _mm_set1_epi8('A'));
    const __m128i decimal = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
    const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(fromA, _mm_set1_epi8(5)), fromA);
    bad = _mm_or_si128(
        bad, _mm_and_si128(_mm_xor_si128(text, Load(layout.fixed.data())), Load(layout.isFixed.data())));
    bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(decimal, letter), Load(layout.isDigit.data())));
    const __m128i values =
        _mm_add_epi8(_mm_and_si128(text, _mm_set1_epi8(0x0F)), _mm_and_si128(letter, _mm_set1_epi8(9)));
    for (int o = 0; o < RowText<W, End>::Outputs; ++o) {
        if (!layout.draws[o])
            continue;
        const __m128i high = _mm_shuffle_epi8(values, Load(layout.high[o].data()));
        const __m128i low = _mm_shuffle_epi8(values, Load(layout.low[o].data()));
        outputs[o] = _mm_or_si128(outputs[o], _mm_or_si128(_mm_slli_epi16(high, 4), low));
    }
}

template <int W, LineEnd End, int... Index>
TABULIX_SSSE3 bool DecodePieces(const char* p, unsigned char* out, std::integer_sequence<int, Index...>) {
    using Text = RowText<W, End>;
    __m128i bad = _mm_setzero_si128();
    __m128i outputs[Text::Outputs];
    for (__m128i& output : outputs)
        output = _mm_setzero_si128();
    (DecodePiece<W, End, Index>(p, bad, outputs), ...);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) != 0xFFFF)
        return false;
    if constexpr (W == 1)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), outputs[0]);
    else
        for (int o = 0; o < Text::Outputs; ++o)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * o), outputs[o]);
    return true;
}

template <int W, LineEnd End>
__attribute__((target("ssse3"))) std::size_t VectorRows(const char* p, std::size_t rows, unsigned char* out) {
    std::size_t done = 0;
    for (; done < rows; ++done, p += RowText<W, End>::RowChars, out += ElementsPerRow * W) {
        if (!DecodePieces<W, End>(p, out, std::make_integer_sequence<int, RowText<W, End>::Pieces>{}))
            break;
    }
    return done;
}

static_assert(16 * RowText<4, LineEnd::Lf>::Pieces - RowText<4, LineEnd::Lf>::RowChars <=
              static_cast<int>(RowDecodeOverread));

#endif  // TABULIX_VECTOR_ROWS

template <int W, LineEnd End>
RowDecoder DecoderFor(RowDecoding rows) {
#ifdef TABULIX_VECTOR_ROWS
    if (rows == RowDecoding::Vector)
        return VectorRows<W, End>;
#else
    static_cast<void>(rows);
#endif
    return PortableRows<W, End>;
}

template <LineEnd End>
RowDecoder DecoderFor(ElementWidth width, RowDecoding rows) {
    switch (width) {
        case ElementWidth::One:
            return DecoderFor<1, End>(rows);
        case ElementWidth::Two:
            return DecoderFor<2, End>(rows);
        case ElementWidth::Four:
            break;
    }
    return DecoderFor<4, End>(rows);
}

}  // namespace

RowDecoding FastestRowDecoding() noexcept {
    return ProcessorRunsVectorRows() ? RowDecoding::Vector : RowDecoding::Portable;
}

RowDecoder RowDecoderFor(ElementWidth width, LineEnd end, RowDecoding rows) {
    return end == LineEnd::Lf ? DecoderFor<LineEnd::Lf>(width, rows) : DecoderFor<LineEnd::CrLf>(width, rows);
}

}  // namespace tabulix
