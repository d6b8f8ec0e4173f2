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

void ArrayReader::ReadTypeWord(bool internal) {
    if (internal && Fill(1) > 0 && *at_ == 's') {
        Expect("static ");
        text_.head.internal = true;
    }
    if (Fill(2) > 0 && at_[0] == 'c' && at_[1] == 'o') {
        Expect("const ");
        text_.head.constant = true;
    }
    if (Fill(1) > 0 && *at_ == 'c') {
        Expect("char\t");
        text_.head.charElements = true;
        text_.width = ElementWidth::One;
        return;
    }
    if (text_.head.form == ArrayForm::String) {
        Expect(TypeWord(ElementWidth::One));
        return;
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

void ArrayReader::ReadAlignedDefinition(bool declared) {
    Expect("alignas(");
    std::string digits;
    while (digits.size() < 10 && Fill(1) > 0 && *at_ >= '0' && *at_ <= '9')
        digits += *at_++;
    const std::uint64_t alignment = digits.empty() ? 0 : std::stoull(digits);
    // As the writer writes it: a power of two, in its plainest digits.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > UINT32_MAX || digits[0] == '0')
        Refuse(at_ - digits.size(), "a power of two");
    text_.head.alignment = static_cast<std::uint32_t>(alignment);
    Expect(") ");
    const std::string_view end = definitionEnd_;
    const auto declaration = [&] {
        return std::string(text_.head.constant ? "const " : "") +
               std::string(TypeWord(text_.width, text_.head)) + text_.identifier + std::string(end);
    };
    // After the linkage lines all but the alignment is known; a static array has none.
    if (declared) {
        Expect(declaration());
    } else {
        ReadTypeWord(true);
        text_.identifier = IdentifierBefore(end);
    }
    ExpectLineEnd();
    const std::string lead = text_.head.internal ? "static " : "";
    for (const std::string& line :
         {std::string("#else"), lead + "_Alignas(" + digits + ") " + declaration(), std::string("#endif")}) {
        Expect(line);
        ExpectLineEnd();
    }
}

void ArrayReader::ReadRowsOnlyHead() {
    text_.head.rowsOnly = true;
    // A row is no longer than this; its line end decides the text's. Looked for there only, however
    // much more the buffer holds, so that the text reads alike in any pieces.
    const std::size_t most = FullRowChars(ElementWidth::Four) + 2;
    const std::string_view start(at_, std::min(Fill(most), most));
    const std::size_t lineEnd = start.find_first_of("\r\n");
    text_.lineEnd = lineEnd != std::string_view::npos && start[lineEnd] == '\n' ? LineEnd::Lf : LineEnd::CrLf;
    if (at_[0] == '\'') {
        text_.head.charElements = true;
        text_.width = ElementWidth::One;
        return;
    }
    // The first element's digits tell the width; one of other digits is refused as it is read.
    std::size_t digits = 0;
    if (at_[1] == 'x')
        while (digits < 8 && HexDigitValues[static_cast<unsigned char>(at_[2 + digits])] <= 15)
            ++digits;
    text_.width = digits >= 8 ? ElementWidth::Four : digits >= 4 ? ElementWidth::Two : ElementWidth::One;
}

void ArrayReader::ReadTerminator(const char* at) {
    const char* p = at + 1;
    if (!text_.head.rowsOnly) {
        if (p[1] != ';')
            Refuse(p + 1, "\"};\"");
        p += 2;
    }
    at_ = LineEndAfter(p);
    text_.head.zeroTerminated = true;
    ReadTextEnd();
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

void ArrayReader::ReadDeclarations(bool lineEndKnown) {
    const auto lineEnd = [&] { lineEndKnown ? ExpectLineEnd() : FirstLineEnd(); };
    const std::string end(definitionEnd_);
    if (Fill(1) > 0 && *at_ == '#') {
        Expect("#ifdef __cplusplus");
        lineEnd();
        if (Fill(1) > 0 && *at_ == 'a') {
            ReadAlignedDefinition(false);
        } else {
            // The linkage lines: everything after the first declaration's identifier is known from it.
            Expect("extern \"C\" ");
            ReadTypeWord();
            text_.identifier = IdentifierBefore("[];");
            ExpectLineEnd();
            text_.head.declaredFirst = true;
            const std::string declared = std::string(text_.head.constant ? "const " : "") +
                                         std::string(TypeWord(text_.width, text_.head)) + text_.identifier;
            for (const std::string& line :
                 {std::string("#else"), "extern " + declared + "[];", std::string("#endif")}) {
                Expect(line);
                ExpectLineEnd();
            }
            if (Fill(1) > 0 && *at_ == '#') {
                Expect("#ifdef __cplusplus");
                ExpectLineEnd();
                ReadAlignedDefinition(true);
            } else {
                Expect(declared + end);
                ExpectLineEnd();
            }
        }
    } else {
        if (Fill(1) == 0 || (*at_ != 'c' && *at_ != 'u' && *at_ != 's'))
            Refuse(at_, "\"unsigned\", \"const\" or \"#ifdef __cplusplus\"");
        ReadTypeWord(true);
        text_.identifier = IdentifierBefore(end);
        lineEnd();
    }
}

void ArrayReader::ReadHead() {
    if (Fill(2) >= 2 && at_[0] == '#' && at_[1] == 'p') {
        ReadStringHead();
        return;
    }
    if (Fill(1) > 0 && (*at_ == '0' || *at_ == '\'')) {
        ReadRowsOnlyHead();
        firstRowLine_ = line_;
        return;
    }
    ReadDeclarations(false);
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

// The string form, read as exactly as the rows: full lines of StringBytesPerLine escapes, the last of
// one up to as many (none only for an empty input), every digit upper case.

void ArrayReader::ReadStringHead() {
    text_.head.form = ArrayForm::String;
    text_.width = ElementWidth::One;
    definitionEnd_ = StringDefinitionEnd;
    Expect(StringPragmaPush);
    FirstLineEnd();
    Expect(StringPragmaIgnored);
    ExpectLineEnd();
    ReadDeclarations(true);
    firstRowLine_ = line_;
}

bool ArrayReader::DecodeStringLine(unsigned char* out) {
    const std::size_t lineChars = FullStringLineChars(text_.lineEnd);
    if (static_cast<std::size_t>(end_ - at_) < lineChars || at_[0] != '"')
        return false;
    const char* p = at_ + 1;
    unsigned bad = 0;
    for (std::size_t i = 0; i < StringBytesPerLine; ++i, p += 4) {
        const unsigned high = HexDigitValues[static_cast<unsigned char>(p[2])];
        const unsigned low = HexDigitValues[static_cast<unsigned char>(p[3])];
        bad |= (p[0] != '\\') | (p[1] != 'x') | ((high | low) > 15);
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    if (bad != 0 || p[0] != '"' ||
        LineEndText(text_.lineEnd) != std::string_view(p + 1, lineChars - 2 - 4 * StringBytesPerLine))
        return false;
    at_ += lineChars;
    ++line_;
    lineStart_ = Offset(at_);
    elements_ += StringBytesPerLine;
    return true;
}

std::size_t ArrayReader::ReadStringStep(unsigned char* out) {
    const char* p = at_;
    if (!inStringLine_) {
        if (*p != '"')
            Refuse(p, "\"\\\"\"");
        at_ = p + 1;
        inStringLine_ = true;
        stringLineBytes_ = 0;
        return 0;
    }
    if (*p == '\\' && stringLineBytes_ < StringBytesPerLine) {
        if (p[1] != 'x')
            Refuse(p + 1, "\"x\"");
        const unsigned high = HexDigitValues[static_cast<unsigned char>(p[2])];
        const unsigned low = HexDigitValues[static_cast<unsigned char>(p[3])];
        if ((high | low) > 15)
            Refuse(high > 15 ? p + 2 : p + 3, "an upper-case hexadecimal digit");
        *out = static_cast<unsigned char>(high << 4 | low);
        at_ = p + 4;
        ++stringLineBytes_;
        ++elements_;
        return 1;
    }
    if (*p != '"')
        Refuse(p, stringLineBytes_ < StringBytesPerLine ? "\"\\x\" or \"\\\"\"" : "\"\\\"\"");
    inStringLine_ = false;
    if (p[1] == ';') {
        // The last line holds a byte at least, but for an empty input's.
        if (stringLineBytes_ == 0 && elements_ > 0)
            Refuse(p, "\"\\x\"");
        at_ = LineEndAfter(p + 2);
        Expect(StringPragmaPop);
        ExpectLineEnd();
        ReadTextEnd();
        return 0;
    }
    // Only a full line goes on to the next.
    if (stringLineBytes_ < StringBytesPerLine)
        Refuse(p + 1, "\";\"");
    at_ = LineEndAfter(p + 1);
    return 0;
}

std::size_t ArrayReader::ReadString(unsigned char* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count && !ended_) {
        if (!inStringLine_ && count - done >= StringBytesPerLine && DecodeStringLine(out + done)) {
            done += StringBytesPerLine;
            continue;
        }
        // As in Read: more text only for the first element of a call. A step reads up to 4 characters and
        // a line end.
        if (static_cast<std::size_t>(end_ - at_) < 6 && !atTextEnd_) {
            if (done > 0)
                break;
            Fill(6);
        }
        done += ReadStringStep(out + done);
    }
    return done;
}

}  // namespace tabulix
