#include "convert/format/ArrayWriter.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "convert/Errors.h"
#include "convert/files/ByteSource.h"
#include "convert/files/TextOutputFile.h"
#include "convert/format/RowFormat.h"
#include "convert/format/StringForm.h"

namespace tabulix {

namespace {

// Writes whole lines, each of its parts and the line end.
class Lines {
  public:
    Lines(TextOutputFile& out, LineEnd end) : out_(out), end_(LineEndText(end)) {}
    void operator()(std::initializer_list<std::string_view> parts) {
        for (const std::string_view part : parts)
            out_.Write(part);
        out_.Write(end_);
    }

  private:
    TextOutputFile& out_;
    std::string_view end_;
};

// The last row (size bytes, none for an empty input) as the head's options end it: the zero byte an
// element of its own, "0", after the bytes (on a row of its own after a full one); the array's end
// "};", or for the rows alone nothing, so that the rows of an empty input are no line at all.
void WriteLastRow(TextOutputFile& out, const unsigned char* bytes, std::size_t size, ElementWidth width,
                  const ArrayHead& head, LineEnd lineEnd) {
    const std::string_view end = LineEndText(lineEnd);
    char text[FullRowChars(ElementWidth::Four) + 16];
    char* p = FormatElements(text, bytes, size, width, head.charElements);
    if (head.zeroTerminated) {
        if (size > 0)
            *p++ = ',';
        if (size == ElementsPerRow * static_cast<std::size_t>(Bytes(width)))
            p = std::copy(end.begin(), end.end(), p);
        *p++ = '0';
    }
    if (!head.rowsOnly)
        p = std::copy_n("};", 2, p);
    if (p != text)
        p = std::copy(end.begin(), end.end(), p);
    out.Write(text, static_cast<std::size_t>(p - text));
}

// Hands writeUnits every whole unit (a row, a literal's line) of unitBytes the input holds but the last,
// the pieces taken as they come: the last unit, full or not, ends the text and is written differently, so
// the bytes after the last unit written (up to a unit's, at least one where there are any) are held back
// in held from one piece to the next, heldSize of them at the end. After each piece the file passes on
// what it can (a pipe gets the text as it is made). Returns the bytes read.
template <typename WriteUnits>
std::uint64_t WriteAllButTheLastUnit(TextOutputFile& out, ByteSource& input, std::size_t unitBytes,
                                     unsigned char* held, std::size_t& heldSize, WriteUnits writeUnits) {
    heldSize = 0;
    std::uint64_t count = 0;
    for (std::span<const unsigned char> piece; !(piece = input.Next()).empty();) {
        count += piece.size();
        if (heldSize > 0) {
            const std::size_t taken = std::min(unitBytes - heldSize, piece.size());
            std::memcpy(held + heldSize, piece.data(), taken);
            heldSize += taken;
            piece = piece.subspan(taken);
            if (piece.empty())
                continue;
            writeUnits(held, 1);
        }
        const std::uint64_t units = (piece.size() - 1) / unitBytes;
        writeUnits(piece.data(), units);
        heldSize = piece.size() - static_cast<std::size_t>(units) * unitBytes;
        std::memcpy(held, piece.data() + units * unitBytes, heldSize);
        out.Flow();
    }
    return count;
}

// The element rows and the array's end, the bytes taken from input as they come; returns their count.
// Full rows go through the fast formatter straight into the file's buffer.
std::uint64_t WriteRows(Lines& line, TextOutputFile& out, ByteSource& input, ElementWidth width,
                        const ArrayHead& head, LineEnd lineEnd) {
    const std::size_t rowBytes = ElementsPerRow * static_cast<std::size_t>(Bytes(width));
    const bool chars = head.charElements;
    const std::size_t rowChars = chars ? FullCharRowChars(lineEnd) : FullRowChars(width, lineEnd);
    static_assert(TextOutputFile::MinRoom >= FullRowChars(ElementWidth::Four) + RowSlack);
    static_assert(FullRowChars(ElementWidth::Four) >= FullCharRowChars());
    const RowFormatter formatter = FastestRowFormatter();
    const auto writeRows = [&](const unsigned char* bytes, std::uint64_t rows) {
        while (rows > 0) {
            const std::span<char> room = out.Room();
            const std::uint64_t n = std::min<std::uint64_t>(rows, (room.size() - RowSlack) / rowChars);
            const char* end = chars ? FormatFullCharRows(room.data(), bytes, n, lineEnd)
                                    : FormatFullRows(room.data(), bytes, n, width, lineEnd, formatter);
            out.Wrote(static_cast<std::size_t>(end - room.data()));
            bytes += n * rowBytes;
            rows -= n;
        }
    };

    unsigned char held[ElementsPerRow * 4];
    std::size_t heldSize = 0;
    const std::uint64_t count = WriteAllButTheLastUnit(out, input, rowBytes, held, heldSize, writeRows);
    if (head.charElements || head.zeroTerminated || head.rowsOnly) {
        WriteLastRow(out, held, heldSize, width, head, lineEnd);
        return count;
    }
    if (count == 0) {
        line({"};"});
        return 0;
    }
    char last[FullRowChars(ElementWidth::Four) + 2 + RowSlack];
    const char* end = FormatLastRow(last, held, heldSize, width, lineEnd);
    out.Write(last, static_cast<std::size_t>(end - last));
    return count;
}

// The string form's literal lines after the definition's line, the bytes taken from input as they come;
// returns their count. The last line ends the literal.
std::uint64_t WriteStringLines(TextOutputFile& out, ByteSource& input, LineEnd lineEnd) {
    const std::string_view end = LineEndText(lineEnd);
    const std::size_t lineChars = FullStringLineChars(lineEnd);
    static_assert(TextOutputFile::MinRoom >= FullStringLineChars(LineEnd::CrLf));
    const auto writeLines = [&](const unsigned char* bytes, std::uint64_t lines) {
        while (lines > 0) {
            const std::span<char> room = out.Room();
            const std::uint64_t n = std::min<std::uint64_t>(lines, room.size() / lineChars);
            char* at = room.data();
            for (std::uint64_t i = 0; i < n; ++i, bytes += StringBytesPerLine) {
                at = FormatStringLine(at, bytes, StringBytesPerLine);
                at = std::copy(end.begin(), end.end(), at);
            }
            out.Wrote(static_cast<std::size_t>(at - room.data()));
            lines -= n;
        }
    };

    unsigned char held[StringBytesPerLine];
    std::size_t heldSize = 0;
    const std::uint64_t count =
        WriteAllButTheLastUnit(out, input, StringBytesPerLine, held, heldSize, writeLines);
    char last[FullStringLineChars(LineEnd::CrLf) + 1];
    char* at = FormatStringLine(last, held, heldSize);
    *at++ = ';';
    at = std::copy(end.begin(), end.end(), at);
    out.Write(last, static_cast<std::size_t>(at - last));
    return count;
}

// "extern", the qualified type word, the identifier and the bounds, then ";".
void WriteExternDeclaration(Lines& line, ElementWidth width, std::string_view identifier,
                            const ArrayHead& head, std::string_view bounds) {
    line({head.constant ? "extern const " : "extern ", TypeWord(width, head), identifier, bounds, ";"});
}

// The declaration before the definition. "extern \"C\"" names the language and is a declaration by
// itself; C has no such word and gets plain "extern".
void WriteLinkageDeclaration(Lines& line, ElementWidth width, std::string_view identifier,
                             const ArrayHead& head) {
    line({"#ifdef __cplusplus"});
    line({head.constant ? "extern \"C\" const " : "extern \"C\" ", TypeWord(width, head), identifier, "[];"});
    line({"#else"});
    WriteExternDeclaration(line, width, identifier, head, "[]");
    line({"#endif"});
}

// A declaration aligned to head's alignment, for both languages: C++11's alignas is an attribute and
// stands before the whole declaration, C11's _Alignas a specifier after any storage class (gcc warns of
// a storage class that does not come first). lead is the storage class ("static " or "extern ") or
// nothing, rest the qualified type word, the identifier and what follows it.
void WriteAligned(Lines& line, const ArrayHead& head, std::string_view lead,
                  std::initializer_list<std::string_view> rest) {
    const std::string alignment = std::to_string(head.alignment);
    std::string declaration;
    for (const std::string_view part : rest)
        declaration += part;
    line({"#ifdef __cplusplus"});
    line({"alignas(", alignment, ") ", lead, declaration});
    line({"#else"});
    line({lead, "_Alignas(", alignment, ") ", declaration});
    line({"#endif"});
}

// The definition's first line: storage class, qualifier, type word, identifier and end ("[]={", or the
// string form's "[]=").
void WriteDefinition(Lines& line, ElementWidth width, std::string_view identifier, const ArrayHead& head,
                     std::string_view end = "[]={") {
    const std::string_view lead = head.internal ? "static " : "";
    const std::string_view constant = head.constant ? "const " : "";
    if (head.alignment != 0)
        WriteAligned(line, head, lead, {constant, TypeWord(width, head), identifier, end});
    else
        line({lead, constant, TypeWord(width, head), identifier, end});
}

// Where the element type is too narrow for the width's values (an unsigned int of 16 bits, as on
// small microcontrollers), the values would be cut without more than a warning: the header stops the
// compilation instead. Only <limits.h>, which every C and C++ implementation has, even freestanding.
void WriteTargetCheck(Lines& line, ElementWidth width, std::string_view identifier) {
    if (width == ElementWidth::One)
        return;
    const bool four = width == ElementWidth::Four;
    line({"#include <limits.h>"});
    line({four ? "#if UINT_MAX < 0xFFFFFFFF" : "#if USHRT_MAX < 0xFFFF"});
    line({"#error \"the array ", identifier,
          four ? " needs an unsigned int of 32 bits, which this target lacks; convert it at width 1 or 2\""
               : " needs an unsigned short of 16 bits, which this target lacks; convert it at width 1\""});
    line({"#endif"});
}

// The string form's whole text: the pragmas around the declarations and the literal.
std::uint64_t WriteStringSource(Lines& line, TextOutputFile& out, ByteSource& input,
                                std::string_view identifier, const ArrayHead& head, LineEnd lineEnd) {
    line({StringPragmaPush});
    line({StringPragmaIgnored});
    if (head.declaredFirst)
        WriteLinkageDeclaration(line, ElementWidth::One, identifier, head);
    WriteDefinition(line, ElementWidth::One, identifier, head, StringDefinitionEnd);
    const std::uint64_t count = WriteStringLines(out, input, lineEnd);
    line({StringPragmaPop});
    return count;
}

}  // namespace

std::string_view TypeWord(ElementWidth width) noexcept {
    switch (width) {
        case ElementWidth::One:
            return "unsigned char\t";
        case ElementWidth::Two:
            return "unsigned short\t";
        case ElementWidth::Four:
            break;
    }
    return "unsigned int\t";
}

std::string_view TypeWord(ElementWidth width, const ArrayHead& head) noexcept {
    return head.charElements ? "char\t" : TypeWord(width);
}

std::uint64_t WriteArraySource(TextOutputFile& out, ByteSource& input, ElementWidth width,
                               std::string_view identifier, const ArrayHead& head, LineEnd lineEnd) {
    Lines line(out, lineEnd);
    if (head.form == ArrayForm::String)
        return WriteStringSource(line, out, input, identifier, head, lineEnd);
    if (!head.rowsOnly) {
        if (head.declaredFirst)
            WriteLinkageDeclaration(line, width, identifier, head);
        WriteDefinition(line, width, identifier, head);
    }
    return WriteRows(line, out, input, width, head, lineEnd);
}

void WriteArraySource(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count,
                      ElementWidth width, std::string_view identifier, const ArrayHead& head,
                      LineEnd lineEnd) {
    BufferSource input(bytes, count);
    WriteArraySource(out, input, width, identifier, head, lineEnd);
}

std::uint64_t ElementCount(std::uint64_t count, ElementWidth width) noexcept {
    const auto w = static_cast<std::uint64_t>(Bytes(width));
    return count / w + (count % w != 0 ? 1 : 0);
}

void WriteArrayHeader(TextOutputFile& out, std::uint64_t count, ElementWidth width,
                      std::string_view identifier, const ArrayHead& head, std::string_view guard,
                      LineEnd lineEnd) {
    Lines line(out, lineEnd);
    line({"#ifndef ", guard});
    line({"#define ", guard});
    WriteTargetCheck(line, width, identifier);
    std::string sizeName(identifier);
    for (char& c : sizeName)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    line({"#define ", sizeName, "_SIZE ", std::to_string(count)});
    line({"#ifdef __cplusplus"});
    line({"extern \"C\" {"});
    line({"#endif"});
    // Appended rather than "[" + ...: gcc 12 warns falsely (-Wrestrict) on that form at -O2.
    std::string bounds = "[";
    if (head.form == ArrayForm::String)
        bounds += sizeName + "_SIZE + 1";
    else
        bounds += std::to_string(ElementCount(count, width) + (head.zeroTerminated ? 1 : 0));
    bounds += ']';
    // Aligned here too, so that the files that use the array may count on its alignment.
    if (head.alignment != 0)
        WriteAligned(line, head, "extern ",
                     {head.constant ? "const " : "", TypeWord(width, head), identifier, bounds, ";"});
    else
        WriteExternDeclaration(line, width, identifier, head, bounds);
    line({"#ifdef __cplusplus"});
    line({"}"});
    line({"#endif"});
    line({"#endif"});
}

}  // namespace tabulix
