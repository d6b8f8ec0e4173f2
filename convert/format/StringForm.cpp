/*
 * Writes bytes as one quoted run of hex escapes into the caller's buffer, which must have room for
 * 4 * count + 2 characters.
 */
#include "convert/format/StringForm.h"

#include <array>

namespace tabulix {

namespace {

constexpr std::array<char, 16> UpperDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                              '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

}  // namespace

char* FormatStringLine(char* out, const unsigned char* bytes, std::size_t count) noexcept {
    *out++ = '"';
    for (std::size_t i = 0; i < count; ++i) {
        out[0] = '\\';
        out[1] = 'x';
        // The high four bits come first: 0x5C gives '5', then 'C'.
        out[2] = UpperDigits[bytes[i] >> 4];
        out[3] = UpperDigits[bytes[i] & 15];
        out += 4;
    }
    *out++ = '"';
    return out;
}

}  // namespace tabulix
