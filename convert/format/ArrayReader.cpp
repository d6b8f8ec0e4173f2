#include "convert/format/ArrayReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "convert/format/RowDecode.h"
#include "convert/format/RowFormat.h"
#include "convert/format/StringForm.h"

namespace tabulix {

namespace {

// The text is read this much at a time (no slower than 1 MiB pieces in bench/run, and a fuzz run's
// buffer stays cheap).
constexpr std::size_t Capacity = 64 << 10;
// Zero bytes after the text in the buffer: an element, its separator and a line end (at most 14 bytes)
// are read without a bound check, and a zero matches nothing an array text holds there, so the text's
// end is refused where it stands.
constexpr std::size_t Slack = 16;
static_assert(Slack >= RowDecodeOverread);
constexpr std::size_t ElementSpan = 14;
// The longest identifier read: longer than any the programs write, a file's name (255 bytes) or a
// --name argument (the system takes at most 128 KiB for one).
constexpr std::size_t MaxIdentifier = 128 << 10;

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

ArrayReader::ArrayReader(ReadText read, RowDecoding rows)
    : read_(std::move(read)), buffer_(new char[Capacity + Slack]) {
    at_ = end_ = buffer_.get();
    std::memset(buffer_.get(), 0, Slack);
    ReadHead();
    // Rows of char elements are read one element at a time.
    if (!text_.head.charElements)
        decodeRows_ = RowDecoderFor(text_.width, text_.lineEnd, rows);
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

void ArrayReader::ReadTextEnd() {
    if (Fill(1) > 0)
        Refuse(at_, "the end of the text");
    ended_ = true;
    // The line before the string form's closing pragma.
    endLine_ = line_ - (text_.head.form == ArrayForm::String ? 2 : 1);
}

std::size_t ArrayReader::DecodeRows(unsigned char* out, std::size_t most) {
    if (decodeRows_ == nullptr)
        return 0;
    const std::size_t rowChars = FullRowChars(text_.width, text_.lineEnd);
    const std::size_t rows = std::min(static_cast<std::size_t>(end_ - at_) / rowChars, most / ElementsPerRow);
    const std::size_t decoded = rows > 0 ? decodeRows_(at_, rows, out) : 0;
    if (decoded > 0) {
        at_ += decoded * rowChars;
        line_ += decoded;
        lineStart_ = Offset(at_);
        elements_ += decoded * ElementsPerRow;
    }
    return decoded * ElementsPerRow;
}

void ArrayReader::ReadElement(unsigned char* out) {
    const auto width = static_cast<std::size_t>(Bytes(text_.width));
    const char* p = at_;
    // The zero byte after the bytes: a "0" of its own, never a byte's "0x".
    if (text_.width == ElementWidth::One && p[0] == '0' &&
        (text_.head.rowsOnly ? p[1] == '\r' || p[1] == '\n' : p[1] == '}'))
        return ReadTerminator(p);
    if (text_.head.charElements) {
        for (const char c : std::string_view("'\\x")) {
            if (*p != c)
                Refuse(p, "\"'\\x\"");
            ++p;
        }
    } else {
        if (p[0] != '0')
            Refuse(p, elements_ == 0 && !text_.head.rowsOnly ? "\"0x\" or \"};\"" : "\"0x\"");
        if (p[1] != 'x')
            Refuse(p + 1, "\"0x\"");
        p += 2;
    }
    // Most significant byte first in the text, least significant first in out.
    unsigned char* byte = out + width;
    for (std::size_t i = 0; i < width; ++i, p += 2) {
        const unsigned high = HexDigitValues[static_cast<unsigned char>(p[0])];
        const unsigned low = HexDigitValues[static_cast<unsigned char>(p[1])];
        if ((high | low) > 15)
            Refuse(high > 15 ? p : p + 1, "an upper-case hexadecimal digit");
        *--byte = static_cast<unsigned char>(high << 4 | low);
    }
    if (text_.head.charElements) {
        if (*p != '\'')
            Refuse(p, "\"'\"");
        ++p;
    }
    ++elements_;
    if (*p == ',') {
        ++p;
        if (elements_ % ElementsPerRow == 0)
            p = LineEndAfter(p);
        at_ = p;
    } else if (text_.head.rowsOnly && (*p == '\r' || *p == '\n')) {
        // The rows alone end with their last element.
        at_ = LineEndAfter(p);
        ReadTextEnd();
    } else if (!text_.head.rowsOnly && *p == '}') {
        if (p[1] != ';')
            Refuse(p + 1, "\"};\"");
        at_ = LineEndAfter(p + 2);
        ReadTextEnd();
    } else {
        Refuse(p, text_.head.rowsOnly ? "\",\" or a line end" : "\",\" or \"};\"");
    }
}

std::size_t ArrayReader::Read(unsigned char* out, std::size_t count) {
    if (text_.head.form == ArrayForm::String)
        return ReadString(out, count);
    const auto width = static_cast<std::size_t>(Bytes(text_.width));
    std::size_t done = 0;
    for (; done < count && !ended_; ++done) {
        // Whole rows at once where the buffer holds them; anything unusual is left to the checks of
        // ReadElement.
        if (elements_ % ElementsPerRow == 0)
            done += DecodeRows(out + done * width, count - done);
        if (done == count)
            break;
        // More text is read only for the first element of a call, so that a caller comparing as it goes
        // never waits for text it may not need.
        if (static_cast<std::size_t>(end_ - at_) < ElementSpan && !atTextEnd_) {
            if (done > 0)
                break;
            Fill(ElementSpan);
        }
        const std::uint64_t before = elements_;
        ReadElement(out + done * width);
        // The zero byte after the bytes ended the array without an element.
        if (elements_ == before)
            break;
    }
    return done;
}

std::uint64_t ArrayReader::LineOf(std::uint64_t element) const noexcept {
    if (ended_ && element >= elements_)
        return endLine_;
    const std::uint64_t perLine = text_.head.form == ArrayForm::String
                                      ? StringBytesPerLine
                                      : static_cast<std::uint64_t>(ElementsPerRow);
    return firstRowLine_ + element / perLine;
}

}  // namespace tabulix
