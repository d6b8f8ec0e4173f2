#include "convert/format/ArrayWriter.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "convert/files/ByteSource.h"
#include "convert/Errors.h"
#include "convert/format/RowFormat.h"
#include "convert/files/TextOutputFile.h"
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

// The element rows and the array's end, the bytes taken from input as they come; returns their count.
// A row is written only once a byte after it has come: the last row, full or not, ends the array and
// is written differently. So the bytes after the last row written (up to a row) are held back from one
// piece to the next. Full rows go through the fast formatter straight into the file's buffer; after each
// piece the file passes on what it can (a pipe gets the text as it is made).
std::uint64_t WriteRows(Lines& line, TextOutputFile& out, ByteSource& input, ElementWidth width,
                        LineEnd lineEnd) {
    const std::size_t rowBytes = ElementsPerRow * static_cast<std::size_t>(Bytes(width));
    const std::size_t rowChars = FullRowChars(width, lineEnd);
    static_assert(TextOutputFile::MinRoom >= FullRowChars(ElementWidth::Four) + RowSlack);
    const RowFormatter formatter = FastestRowFormatter();
    const auto writeRows = [&](const unsigned char* bytes, std::uint64_t rows) {
        while (rows > 0) {
            const std::span<char> room = out.Room();
            const std::uint64_t n = std::min<std::uint64_t>(rows, (room.size() - RowSlack) / rowChars);
            const char* end = FormatFullRows(room.data(), bytes, n, width, lineEnd, formatter);
            out.Wrote(static_cast<std::size_t>(end - room.data()));
            bytes += n * rowBytes;
            rows -= n;
        }
    };

    unsigned char held[ElementsPerRow * 4];
    std::size_t heldSize = 0;
    std::uint64_t count = 0;
    for (std::span<const unsigned char> piece; !(piece = input.Next()).empty();) {
        count += piece.size();
        if (heldSize > 0) {
            const std::size_t taken = std::min(rowBytes - heldSize, piece.size());
            std::memcpy(held + heldSize, piece.data(), taken);
            heldSize += taken;
            piece = piece.subspan(taken);
            if (piece.empty())
                continue;
            writeRows(held, 1);
        }
        const std::uint64_t rows = (piece.size() - 1) / rowBytes;
        writeRows(piece.data(), rows);
        heldSize = piece.size() - static_cast<std::size_t>(rows) * rowBytes;
        std::memcpy(held, piece.data() + rows * rowBytes, heldSize);
        out.Flow();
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
// returns their count. As in WriteRows, the last line ends the literal and is written differently, so up
// to a line's bytes are held back from one piece to the next.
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
    std::uint64_t count = 0;
    for (std::span<const unsigned char> piece; !(piece = input.Next()).empty();) {
        count += piece.size();
        if (heldSize > 0) {
            const std::size_t taken = std::min(StringBytesPerLine - heldSize, piece.size());
            std::memcpy(held + heldSize, piece.data(), taken);
            heldSize += taken;
            piece = piece.subspan(taken);
            if (piece.empty())
                continue;
            writeLines(held, 1);
        }
        const std::uint64_t lines = (piece.size() - 1) / StringBytesPerLine;
        writeLines(piece.data(), lines);
        heldSize = piece.size() - static_cast<std::size_t>(lines) * StringBytesPerLine;
        std::memcpy(held, piece.data() + lines * StringBytesPerLine, heldSize);
        out.Flow();
    }
    char last[FullStringLineChars(LineEnd::CrLf) + 1];
    char* at = FormatStringLine(last, held, heldSize);
    *at++ = ';';
    at = std::copy(end.begin(), end.end(), at);
    out.Write(last, static_cast<std::size_t>(at - last));
    return count;
}

// "extern", the qualified type word, the identifier and the bounds, then ";".
void WriteExternDeclaration(Lines& line, ElementWidth width, std::string_view identifier, bool constant,
                            std::string_view bounds) {
    line({constant ? "extern const " : "extern ", TypeWord(width), identifier, bounds, ";"});
}

// The declaration before the definition. "extern \"C\"" names the language and is a declaration by
// itself; C has no such word and gets plain "extern".
void WriteLinkageDeclaration(Lines& line, ElementWidth width, std::string_view identifier, bool constant) {
    line({"#ifdef __cplusplus"});
    line({constant ? "extern \"C\" const " : "extern \"C\" ", TypeWord(width), identifier, "[];"});
    line({"#else"});
    WriteExternDeclaration(line, width, identifier, constant, "[]");
    line({"#endif"});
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
        WriteLinkageDeclaration(line, ElementWidth::One, identifier, head.constant);
    line({head.constant ? "const " : "", TypeWord(ElementWidth::One), identifier, StringDefinitionEnd});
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

std::uint64_t WriteArraySource(TextOutputFile& out, ByteSource& input, ElementWidth width,
                               std::string_view identifier, const ArrayHead& head, LineEnd lineEnd) {
    Lines line(out, lineEnd);
    if (head.form == ArrayForm::String)
        return WriteStringSource(line, out, input, identifier, head, lineEnd);
    if (head.declaredFirst)
        WriteLinkageDeclaration(line, width, identifier, head.constant);
    line({head.constant ? "const " : "", TypeWord(width), identifier, "[]={"});
    return WriteRows(line, out, input, width, lineEnd);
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
                      std::string_view identifier, bool constant, std::string_view guard, LineEnd lineEnd,
                      ArrayForm form) {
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
    if (form == ArrayForm::String)
        bounds += sizeName + "_SIZE + 1";
    else
        bounds += std::to_string(ElementCount(count, width));
    bounds += ']';
    WriteExternDeclaration(line, width, identifier, constant, bounds);
    line({"#ifdef __cplusplus"});
    line({"}"});
    line({"#endif"});
    line({"#endif"});
}

}  // namespace tabulix
