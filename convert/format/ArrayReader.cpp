#include "convert/ArrayReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "convert/RowFormat.h"
#include "convert/VectorRows.h"

namespace tabulix {

namespace {

// The text is read this much at a time (no slower than 1 MiB pieces in bench/run, and a fuzz run's
// buffer stays cheap).
constexpr std::size_t Capacity = 64 << 10;
// Zero bytes after the text in the buffer: an element, its separator and a line end (at most 14 bytes)
// are read without a bound check, and a zero matches nothing an array text holds there, so the text's
// end is refused where it stands.
constexpr std::size_t Slack = 16;
constexpr std::size_t ElementSpan = 14;
// The longest identifier read: longer than any the programs write, a file's name (255 bytes) or a
// --name argument (the system takes at most 128 KiB for one).
constexpr std::size_t MaxIdentifier = 128 << 10;

// The value of an upper-case hexadecimal digit; 0xFF for every other byte.
constexpr std::array<unsigned char, 256> HexDigits = [] {
    std::array<unsigned char, 256> table{};
    table.fill(0xFF);
    for (int i = 0; i < 10; ++i)
        table['0' + i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 6; ++i)
        table['A' + i] = static_cast<unsigned char>(10 + i);
    return table;
}();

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
            const unsigned high = HexDigits[static_cast<unsigned char>(p[2 + 2 * i])];
            const unsigned low = HexDigits[static_cast<unsigned char>(p[3 + 2 * i])];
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
              static_cast<int>(Slack));

#endif  // TABULIX_VECTOR_ROWS

using RowDecoder = std::size_t (*)(const char* text, std::size_t rows, unsigned char* out);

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

// A literal as the messages quote it: in double quotes, a tab shown as \t.
std::string Quoted(std::string_view literal) {
    std::string quoted = "\"";
    for (const char c : literal) {
        if (c == '\t')
            quoted += "\\t";
        else
            quoted += c;
    }
    return quoted + "\"";
}

std::string ExpectedText(std::string_view expected) {
    std::string text = "expected ";
    text += expected;
    return text;
}

}  // namespace

ArrayTextError::ArrayTextError(std::uint64_t line, std::uint64_t column, std::string_view expected)
    : std::runtime_error(ExpectedText(expected)), line_(line), column_(column) {}

RowDecoding FastestRowDecoding() noexcept {
    return ProcessorRunsVectorRows() ? RowDecoding::Vector : RowDecoding::Portable;
}

ArrayReader::ArrayReader(ReadText read, RowDecoding rows)
    : read_(std::move(read)), buffer_(new char[Capacity + Slack]) {
    at_ = end_ = buffer_.get();
    std::memset(buffer_.get(), 0, Slack);
    ReadHead();
    decodeRows_ = text_.lineEnd == LineEnd::Lf ? DecoderFor<LineEnd::Lf>(text_.width, rows)
                                               : DecoderFor<LineEnd::CrLf>(text_.width, rows);
}

std::size_t ArrayReader::Fill(std::size_t want) {
    std::size_t have = static_cast<std::size_t>(end_ - at_);
    if (have >= want || atTextEnd_)
        return have;
    char* const start = buffer_.get();
    std::memmove(start, at_, have);
    bufferStart_ += static_cast<std::uint64_t>(at_ - start);
    at_ = start;
    while (have < want && !atTextEnd_) {
        const std::size_t got = read_(start + have, Capacity - have);
        atTextEnd_ = got == 0;
        have += got;
    }
    end_ = start + have;
    std::memset(start + have, 0, Slack);
    return have;
}

std::uint64_t ArrayReader::Offset(const char* at) const noexcept {
    return bufferStart_ + static_cast<std::uint64_t>(at - buffer_.get());
}

void ArrayReader::Refuse(const char* at, std::string_view expected) const {
    throw ArrayTextError(line_, Offset(at) - lineStart_ + 1, expected);
}

void ArrayReader::Expect(std::string_view literal) {
    for (const char c : literal) {
        if (Fill(1) == 0 || *at_ != c)
            Refuse(at_, Quoted(literal));
        ++at_;
    }
}

const char* ArrayReader::LineEndAfter(const char* at) {
    if (text_.lineEnd == LineEnd::CrLf) {
        if (at[0] != '\r')
            Refuse(at, "CR LF");
        ++at;
    }
    if (at[0] != '\n')
        Refuse(at, "LF");
    ++at;
    ++line_;
    lineStart_ = Offset(at);
    return at;
}

void ArrayReader::ExpectLineEnd() {
    Fill(2);
    at_ = LineEndAfter(at_);
}

void ArrayReader::FirstLineEnd() {
    Fill(2);
    if (at_[0] == '\r')
        text_.lineEnd = LineEnd::CrLf;
    else if (at_[0] == '\n')
        text_.lineEnd = LineEnd::Lf;
    else
        Refuse(at_, "a line end");
    ExpectLineEnd();
}

std::string ArrayReader::RestOfLine(std::size_t most) {
    std::string line;
    while (line.size() <= most && Fill(1) > 0 && *at_ != '\r' && *at_ != '\n')
        line += *at_++;
    return line;
}

void ArrayReader::ReadTypeWord() {
    if (Fill(1) > 0 && *at_ == 'c') {
        Expect("const ");
        text_.head.constant = true;
    }
    Expect("unsigned ");
    Fill(1);
    switch (*at_) {
        case 'c':
            text_.width = ElementWidth::One;
            break;
        case 's':
            text_.width = ElementWidth::Two;
            break;
        case 'i':
            text_.width = ElementWidth::Four;
            break;
        default:
            Refuse(at_, "\"char\", \"short\" or \"int\"");
    }
    // The rest of the writer's type word, "unsigned " read above.
    Expect(TypeWord(text_.width).substr(std::string_view("unsigned ").size()));
}

std::string ArrayReader::IdentifierBefore(std::string_view end) {
    // No longer than a name could be, so that a text whose first line never ends is refused once the
    // longest has passed, its memory bounded.
    std::string line = RestOfLine(MaxIdentifier + end.size());
    if (line.size() > MaxIdentifier + end.size())
        Refuse(at_, Quoted(end) + " and a line end: no array name is longer than " +
                        std::to_string(MaxIdentifier) + " bytes");
    if (!line.ends_with(end))
        Refuse(at_, Quoted(end) + " at the end of the line");
    line.resize(line.size() - end.size());
    return line;
}

void ArrayReader::ReadHead() {
    if (Fill(1) > 0 && *at_ == '#') {
        // The linkage lines: everything after the first declaration's identifier is known from it.
        Expect("#ifdef __cplusplus");
        FirstLineEnd();
        Expect("extern \"C\" ");
        ReadTypeWord();
        text_.identifier = IdentifierBefore("[];");
        ExpectLineEnd();
        text_.head.declaredFirst = true;
        const std::string declared = std::string(text_.head.constant ? "const " : "") +
                                     std::string(TypeWord(text_.width)) + text_.identifier;
        for (const std::string& line :
             {std::string("#else"), "extern " + declared + "[];", std::string("#endif"), declared + "[]={"}) {
            Expect(line);
            ExpectLineEnd();
        }
    } else {
        if (Fill(1) == 0 || (*at_ != 'c' && *at_ != 'u'))
            Refuse(at_, "\"unsigned\", \"const\" or \"#ifdef __cplusplus\"");
        ReadTypeWord();
        text_.identifier = IdentifierBefore("[]={");
        FirstLineEnd();
    }
    firstRowLine_ = line_;
    // An empty array: its rows are the end alone.
    if (Fill(1) > 0 && *at_ == '}') {
        Expect("};");
        ExpectLineEnd();
        ReadTextEnd();
    }
}

void ArrayReader::ReadTextEnd() {
    if (Fill(1) > 0)
        Refuse(at_, "the end of the text");
    ended_ = true;
}

std::size_t ArrayReader::Read(unsigned char* out, std::size_t count) {
    const auto width = static_cast<std::size_t>(Bytes(text_.width));
    const std::size_t rowChars = FullRowChars(text_.width, text_.lineEnd);
    std::size_t done = 0;
    for (; done < count && !ended_; ++done) {
        // Whole rows at once where the buffer holds them; anything unusual is left to the checks below.
        if (elements_ % ElementsPerRow == 0) {
            const std::size_t rows =
                std::min(static_cast<std::size_t>(end_ - at_) / rowChars, (count - done) / ElementsPerRow);
            const std::size_t decoded = rows > 0 ? decodeRows_(at_, rows, out + done * width) : 0;
            if (decoded > 0) {
                at_ += decoded * rowChars;
                line_ += decoded;
                lineStart_ = Offset(at_);
                elements_ += decoded * ElementsPerRow;
                done += decoded * ElementsPerRow;
            }
        }
        if (done == count)
            break;
        // More text is read only for the first element of a call, so that a caller comparing as it goes
        // never waits for text it may not need.
        if (static_cast<std::size_t>(end_ - at_) < ElementSpan && !atTextEnd_) {
            if (done > 0)
                break;
            Fill(ElementSpan);
        }
        const char* p = at_;
        if (p[0] != '0')
            Refuse(p, elements_ == 0 ? "\"0x\" or \"};\"" : "\"0x\"");
        if (p[1] != 'x')
            Refuse(p + 1, "\"0x\"");
        p += 2;
        // Most significant byte first in the text, least significant first in out.
        unsigned char* byte = out + done * width + width;
        for (std::size_t i = 0; i < width; ++i, p += 2) {
            const unsigned high = HexDigits[static_cast<unsigned char>(p[0])];
            const unsigned low = HexDigits[static_cast<unsigned char>(p[1])];
            if ((high | low) > 15)
                Refuse(high > 15 ? p : p + 1, "an upper-case hexadecimal digit");
            *--byte = static_cast<unsigned char>(high << 4 | low);
        }
        ++elements_;
        if (*p == ',') {
            ++p;
            if (elements_ % ElementsPerRow == 0)
                p = LineEndAfter(p);
            at_ = p;
        } else if (*p == '}') {
            if (p[1] != ';')
                Refuse(p + 1, "\"};\"");
            at_ = LineEndAfter(p + 2);
            ReadTextEnd();
        } else {
            Refuse(p, "\",\" or \"};\"");
        }
    }
    return done;
}

std::uint64_t ArrayReader::LineOf(std::uint64_t element) const noexcept {
    if (ended_ && element >= elements_)
        element = elements_ == 0 ? 0 : elements_ - 1;
    return firstRowLine_ + element / ElementsPerRow;
}

}  // namespace tabulix
