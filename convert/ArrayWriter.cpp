#include "convert/ArrayWriter.h"

#include <array>
#include <cstring>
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
// it in 128-byte writes. The slack holds one more element and a line end past the mark.
constexpr std::size_t StageMark = 16 * 1024;
constexpr std::size_t StageSize = StageMark + 64;

}  // namespace

ElementWidth SettleWidth(ElementWidth width) noexcept {
    if (width <= 1)
        return 1;
    if (width == 2)
        return 2;
    return 4;
}

void WriteArraySource(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count,
                      ElementWidth width, std::string_view identifier) {
    width = SettleWidth(width);
    out.Write(TypeWord(width));
    out.Write(identifier);
    out.Write("[]={\r\n");
    if (count == 0) {
        out.Write("};\r\n");
        return;
    }

    const auto w = static_cast<std::uint64_t>(width);
    const std::uint64_t whole = count / w;  // elements with all their bytes in the input
    const std::size_t tail = count % w;     // bytes of a last partial element
    const std::uint64_t elements = whole + (tail != 0 ? 1 : 0);

    char stage[StageSize];
    char* p = stage;
    int column = 0;
    for (std::uint64_t k = 0; k < elements; ++k) {
        unsigned char element[4] = {0, 0, 0, 0};
        const unsigned char* e = bytes + k * w;
        if (k == whole) {  // the partial one: its missing high bytes are 0
            std::memcpy(element, e, tail);
            e = element;
        }
        *p++ = '0';
        *p++ = 'x';
        for (int i = width - 1; i >= 0; --i) {  // most significant byte first
            std::memcpy(p, &HexPairs[2 * e[i]], 2);
            p += 2;
        }
        if (++column == ElementsPerRow || k + 1 == elements) {
            if (k + 1 == elements) {
                std::memcpy(p, "};\r\n", 4);
                p += 4;
            } else {
                std::memcpy(p, ",\r\n", 3);
                p += 3;
            }
            column = 0;
        } else {
            *p++ = ',';
        }
        if (static_cast<std::size_t>(p - stage) >= StageMark) {
            out.Write(stage, static_cast<std::size_t>(p - stage));
            p = stage;
        }
    }
    out.Write(stage, static_cast<std::size_t>(p - stage));
}

}  // namespace tabulix
