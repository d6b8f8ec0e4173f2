#pragma once
// The string form of the array text: the bytes as one C string literal, every byte an upper-case "\xHH"
// escape, split over lines of StringBytesPerLine bytes. An escape ends where the next backslash or the
// closing quote stands, so no byte runs into the next, and with nothing printable written raw no trigraph
// or line splice can form. gcc and clang read such a literal many times faster and in a fraction of the
// memory of the same bytes as an initializer list. For "ab" with --const left out:
//   #pragma GCC diagnostic push
//   #pragma GCC diagnostic ignored "-Woverlength-strings"
//   unsigned char<TAB>ab[]=
//   "\x61\x62";
//   #pragma GCC diagnostic pop
// The literal's own zero stays: the array has the input's size + 1 elements in C and C++ alike. An empty
// input gives the line "";. The pragmas keep gcc's -Wpedantic quiet about a literal over C's 4095 bytes.

#include <cstddef>
#include <string_view>

#include "convert/format/LineEnd.h"

namespace tabulix {

inline constexpr std::size_t StringBytesPerLine = 32;
inline constexpr std::string_view StringPragmaPush = "#pragma GCC diagnostic push";
inline constexpr std::string_view StringPragmaIgnored =
    "#pragma GCC diagnostic ignored \"-Woverlength-strings\"";
inline constexpr std::string_view StringPragmaPop = "#pragma GCC diagnostic pop";
// The definition's line ends in this, the literal following on the next lines.
inline constexpr std::string_view StringDefinitionEnd = "[]=";

// A full line: the quotes, an escape of four characters per byte, the line end.
constexpr std::size_t FullStringLineChars(LineEnd end) {
    return 2 + 4 * StringBytesPerLine + static_cast<std::size_t>(LineEndChars(end));
}

// Writes the quoted escapes of bytes[0, count) at out (nothing after the closing quote) and returns the
// end.
char* FormatStringLine(char* out, const unsigned char* bytes, std::size_t count) noexcept;

}  // namespace tabulix
