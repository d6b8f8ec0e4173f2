#include "convert/ArrayWriter.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "convert/Errors.h"
#include "convert/RowFormat.h"
#include "convert/TextOutputFile.h"

namespace tabulix {

namespace {

std::string_view TypeWord(ElementWidth width) {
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

struct FreeText {
    void operator()(char* p) const noexcept { std::free(p); }
};
using TextBuffer = std::unique_ptr<char, FreeText>;

TextBuffer AllocateText(std::size_t size) {
    TextBuffer text(static_cast<char*>(std::malloc(size)));
    if (!text)
        throw EOutOfMemory();
    return text;
}

// The element rows for count > 0 bytes: every row but the last is full and goes through the fast
// formatter a chunk at a time into one buffer, which the file takes without copying; the last row and
// the array's end follow.
void WriteRows(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count, ElementWidth width) {
    const std::uint64_t rowBytes = ElementsPerRow * static_cast<std::uint64_t>(Bytes(width));
    const std::uint64_t fullRows = (ElementCount(count, width) - 1) / ElementsPerRow;
    const std::size_t rowChars = FullRowChars(width);
    const std::uint64_t chunkRows = ChunkChars / rowChars;
    const RowFormatter formatter = FastestRowFormatter();

    if (fullRows > 0) {
        const TextBuffer text =
            AllocateText(static_cast<std::size_t>(std::min(chunkRows, fullRows)) * rowChars + RowSlack);
        for (std::uint64_t first = 0; first < fullRows; first += chunkRows) {
            const std::uint64_t rows = std::min(chunkRows, fullRows - first);
            const char* end = FormatFullRows(text.get(), bytes + first * rowBytes, rows, width, formatter);
            out.Write(text.get(), static_cast<std::size_t>(end - text.get()));
        }
    }

    char last[FullRowChars(ElementWidth::Four) + 2 + RowSlack];
    const std::uint64_t done = fullRows * rowBytes;
    const char* end = FormatLastRow(last, bytes + done, static_cast<std::size_t>(count - done), width);
    out.Write(last, static_cast<std::size_t>(end - last));
}

// "extern", the qualified type word, the identifier and the bounds, then ";".
void WriteExternDeclaration(TextOutputFile& out, ElementWidth width, std::string_view identifier,
                            bool constant, std::string_view bounds) {
    out.Write(constant ? "extern const " : "extern ");
    out.Write(TypeWord(width));
    out.Write(identifier);
    out.Write(bounds);
    out.Write(";\r\n");
}

// The declaration before the definition. "extern \"C\"" names the language and is a declaration by
// itself; C has no such word and gets plain "extern".
void WriteLinkageDeclaration(TextOutputFile& out, ElementWidth width, std::string_view identifier,
                             bool constant) {
    out.Write("#ifdef __cplusplus\r\n");
    out.Write(constant ? "extern \"C\" const " : "extern \"C\" ");
    out.Write(TypeWord(width));
    out.Write(identifier);
    out.Write("[];\r\n#else\r\n");
    WriteExternDeclaration(out, width, identifier, constant, "[]");
    out.Write("#endif\r\n");
}

// Where the element type is too narrow for the width's values (an unsigned int of 16 bits, as on
// small microcontrollers), the values would be cut without more than a warning: the header stops the
// compilation instead. Only <limits.h>, which every C and C++ implementation has, even freestanding.
void WriteTargetCheck(TextOutputFile& out, ElementWidth width, std::string_view identifier) {
    if (width == ElementWidth::One)
        return;
    const bool four = width == ElementWidth::Four;
    out.Write(four ? "#include <limits.h>\r\n#if UINT_MAX < 0xFFFFFFFF\r\n#error \"the array "
                   : "#include <limits.h>\r\n#if USHRT_MAX < 0xFFFF\r\n#error \"the array ");
    out.Write(identifier);
    out.Write(four ? " needs an unsigned int of 32 bits, which this target lacks; convert it at width 1 or 2\"\r\n"
                   : " needs an unsigned short of 16 bits, which this target lacks; convert it at width 1\"\r\n");
    out.Write("#endif\r\n");
}

}  // namespace

void WriteArraySource(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count,
                      ElementWidth width, std::string_view identifier, const ArrayHead& head) {
    if (head.declaredFirst)
        WriteLinkageDeclaration(out, width, identifier, head.constant);
    if (head.constant)
        out.Write("const ");
    out.Write(TypeWord(width));
    out.Write(identifier);
    out.Write("[]={\r\n");
    if (count == 0) {
        out.Write("};\r\n");
        return;
    }
    WriteRows(out, bytes, count, width);
}

std::uint64_t ElementCount(std::uint64_t count, ElementWidth width) noexcept {
    const auto w = static_cast<std::uint64_t>(Bytes(width));
    return count / w + (count % w != 0 ? 1 : 0);
}

void WriteArrayHeader(TextOutputFile& out, std::uint64_t count, ElementWidth width,
                      std::string_view identifier, bool constant, std::string_view guard) {
    out.Write("#ifndef ");
    out.Write(guard);
    out.Write("\r\n#define ");
    out.Write(guard);
    out.Write("\r\n");
    WriteTargetCheck(out, width, identifier);
    std::string sizeName(identifier);
    for (char& c : sizeName)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    out.Write("#define ");
    out.Write(sizeName);
    out.Write("_SIZE ");
    out.Write(std::to_string(count));
    out.Write("\r\n#ifdef __cplusplus\r\nextern \"C\" {\r\n#endif\r\n");
    std::string bounds = std::to_string(ElementCount(count, width));
    bounds.insert(bounds.begin(), '[');
    bounds.push_back(']');
    WriteExternDeclaration(out, width, identifier, constant, bounds);
    out.Write("#ifdef __cplusplus\r\n}\r\n#endif\r\n#endif\r\n");
}

}  // namespace tabulix
