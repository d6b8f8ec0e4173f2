#include "convert/ArrayWriter.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/RuntimeFile.h"

namespace tabulix {

namespace {

constexpr int ElementsPerRow = 8;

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

std::string_view TypeWord(ElementWidth width) {
    switch (width) {
        case 1:
            return "unsigned char\t";
        case 2:
            return "unsigned short\t";
        default:
            return "unsigned int\t";
    }
}

// Text is formatted into this staging area and handed on in large pieces; the output file still sends
// it in 128-byte writes. The slack past the mark holds a whole row and the last one.
constexpr std::size_t StageMark = 16 * 1024;
constexpr std::size_t StageSize = StageMark + 256;

// "0x" and the element's 2·W digits, most significant byte first (the bytes are little-endian).
template <int W>
char* FormatElement(char* p, const unsigned char* element) {
    p[0] = '0';
    p[1] = 'x';
    for (int i = 0; i < W; ++i)
        std::memcpy(p + 2 + 2 * i, &HexPairs[2 * element[W - 1 - i]], 2);
    return p + 2 + 2 * W;
}

// The element rows for count > 0 bytes. Every row before the last is full, so it needs no test of what
// remains; the last row's bytes are copied into zeroed room so that a partial element reads zeros.
template <int W>
void WriteRows(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count) {
    constexpr std::uint64_t RowBytes = ElementsPerRow * W;
    const std::uint64_t elements = count / W + (count % W != 0 ? 1 : 0);
    const std::uint64_t fullRows = (elements - 1) / ElementsPerRow;

    char stage[StageSize];
    char* p = stage;
    const unsigned char* row = bytes;
    for (std::uint64_t r = 0; r < fullRows; ++r, row += RowBytes) {
        for (int k = 0; k < ElementsPerRow; ++k) {
            p = FormatElement<W>(p, row + k * W);
            *p++ = ',';
        }
        std::memcpy(p, "\r\n", 2);
        p += 2;
        if (static_cast<std::size_t>(p - stage) >= StageMark) {
            out.Write(stage, static_cast<std::size_t>(p - stage));
            p = stage;
        }
    }

    unsigned char last[RowBytes] = {};
    const auto rest = static_cast<std::size_t>(count - fullRows * RowBytes);  // 1 to 8·W bytes
    std::memcpy(last, row, rest);
    const std::size_t lastElements = (rest + W - 1) / W;
    for (std::size_t k = 0; k < lastElements; ++k) {
        p = FormatElement<W>(p, last + k * W);
        if (k + 1 < lastElements)
            *p++ = ',';
    }
    std::memcpy(p, "};\r\n", 4);
    p += 4;
    out.Write(stage, static_cast<std::size_t>(p - stage));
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

}  // namespace

ElementWidth SettleWidth(ElementWidth width) noexcept {
    if (width <= 1)
        return 1;
    if (width == 2)
        return 2;
    return 4;
}

void WriteArraySource(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count,
                      ElementWidth width, std::string_view identifier, const ArrayHead& head) {
    width = SettleWidth(width);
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

    switch (width) {
        case 1:
            WriteRows<1>(out, bytes, count);
            break;
        case 2:
            WriteRows<2>(out, bytes, count);
            break;
        default:
            WriteRows<4>(out, bytes, count);
            break;
    }
}

std::uint64_t ElementCount(std::uint64_t count, ElementWidth width) noexcept {
    const auto w = static_cast<std::uint64_t>(SettleWidth(width));
    return count / w + (count % w != 0 ? 1 : 0);
}

void WriteArrayHeader(TextOutputFile& out, std::uint64_t count, ElementWidth width,
                      std::string_view identifier, bool constant, std::string_view guard) {
    width = SettleWidth(width);
    out.Write("#ifndef ");
    out.Write(guard);
    out.Write("\r\n#define ");
    out.Write(guard);
    out.Write("\r\n#ifdef __cplusplus\r\nextern \"C\" {\r\n#endif\r\n");
    WriteExternDeclaration(out, width, identifier, constant,
                           "[" + std::to_string(ElementCount(count, width)) + "]");
    out.Write("#ifdef __cplusplus\r\n}\r\n#endif\r\n#endif\r\n");
}

}  // namespace tabulix
