#include "convert/ArrayWriter.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "convert/Errors.h"
#include "convert/MallocBuffer.h"
#include "convert/RowFormat.h"
#include "convert/TextOutputFile.h"

namespace tabulix {

namespace {

using TextBuffer = MallocBuffer<char>;

TextBuffer AllocateText(std::size_t size) {
    TextBuffer text(static_cast<char*>(std::malloc(size)));
    if (!text)
        throw EOutOfMemory();
    return text;
}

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

// The element rows for count > 0 bytes: every row but the last is full and goes through the fast
// formatter a chunk at a time into one buffer, which the file takes without copying; the last row and
// the array's end follow.
void WriteRows(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count, ElementWidth width,
               LineEnd lineEnd) {
    const std::uint64_t rowBytes = ElementsPerRow * static_cast<std::uint64_t>(Bytes(width));
    const std::uint64_t fullRows = (ElementCount(count, width) - 1) / ElementsPerRow;
    const std::size_t rowChars = FullRowChars(width, lineEnd);
    const std::uint64_t chunkRows = ChunkChars / rowChars;
    const RowFormatter formatter = FastestRowFormatter();

    if (fullRows > 0) {
        const TextBuffer text =
            AllocateText(static_cast<std::size_t>(std::min(chunkRows, fullRows)) * rowChars + RowSlack);
        for (std::uint64_t first = 0; first < fullRows; first += chunkRows) {
            const std::uint64_t rows = std::min(chunkRows, fullRows - first);
            const char* end =
                FormatFullRows(text.get(), bytes + first * rowBytes, rows, width, lineEnd, formatter);
            out.Write(text.get(), static_cast<std::size_t>(end - text.get()));
        }
    }

    char last[FullRowChars(ElementWidth::Four) + 2 + RowSlack];
    const std::uint64_t done = fullRows * rowBytes;
    const char* end =
        FormatLastRow(last, bytes + done, static_cast<std::size_t>(count - done), width, lineEnd);
    out.Write(last, static_cast<std::size_t>(end - last));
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

void WriteArraySource(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count,
                      ElementWidth width, std::string_view identifier, const ArrayHead& head,
                      LineEnd lineEnd) {
    Lines line(out, lineEnd);
    if (head.declaredFirst)
        WriteLinkageDeclaration(line, width, identifier, head.constant);
    line({head.constant ? "const " : "", TypeWord(width), identifier, "[]={"});
    if (count == 0) {
        line({"};"});
        return;
    }
    WriteRows(out, bytes, count, width, lineEnd);
}

std::uint64_t ElementCount(std::uint64_t count, ElementWidth width) noexcept {
    const auto w = static_cast<std::uint64_t>(Bytes(width));
    return count / w + (count % w != 0 ? 1 : 0);
}

void WriteArrayHeader(TextOutputFile& out, std::uint64_t count, ElementWidth width,
                      std::string_view identifier, bool constant, std::string_view guard, LineEnd lineEnd) {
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
    bounds += std::to_string(ElementCount(count, width));
    bounds += ']';
    WriteExternDeclaration(line, width, identifier, constant, bounds);
    line({"#ifdef __cplusplus"});
    line({"}"});
    line({"#endif"});
    line({"#endif"});
}

}  // namespace tabulix
