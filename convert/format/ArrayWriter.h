#pragma once
// Writes one C array definition holding a buffer's bytes as 1-, 2- or 4-byte unsigned little-endian
// elements in upper-case hexadecimal, eight to a row, every line ending in CR LF (or, where asked, LF).
// For "abc" at width 2:
//   unsigned short<TAB>abc[]={<CR><LF>
//   0x6261,0x0063};<CR><LF>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/format/ElementWidth.h"
#include "convert/format/LineEnd.h"

namespace tabulix {

class ByteSource;
class TextOutputFile;

// The element type with the tab after it, as the first line has it: "unsigned char\t", "unsigned
// short\t" or "unsigned int\t".
std::string_view TypeWord(ElementWidth width) noexcept;

// How the bytes are written: as the window's element rows, or as one string literal (StringForm.h), at
// width 1 only.
enum class ArrayForm { Array, String };

// What may stand before the element rows besides the window's first line, and how the rows are spelled
// and end. The defaults give the window's text.
struct ArrayHead {
    // The array is declared const.
    bool constant = false;
    // A declaration with C linkage comes first, so that the array links by its plain name from C and C++
    // files alike, whichever language compiles it (in C++ a const array at namespace scope would
    // otherwise stay inside its own file).
    bool declaredFirst = false;
    // The string form: the same declarations, the pragmas around them and the literal for the rows.
    ArrayForm form = ArrayForm::Array;

    // The array is static: for text included into one file, each file that includes it its own copy.
    bool internal = false;
    // The elements are char (width 1), each written as '\xHH', which C++ takes from 0x80 too where a
    // plain 0x80 would narrow.
    bool charElements = false;
    // One zero byte, written "0", follows the bytes (width 1): counted by no size, read back as no byte.
    bool zeroTerminated = false;
    // The element lines alone, for an initializer of one's own: no declaration and no "};", the last
    // element followed by the line end.
    bool rowsOnly = false;
    // A power of two the array is aligned to (0: none), written for C11 and C++11 alike.
    std::uint32_t alignment = 0;
};

// The element type with the tab after it: TypeWord's, or "char\t" for char elements.
std::string_view TypeWord(ElementWidth width, const ArrayHead& head) noexcept;

// Writes the array source for the bytes input hands out, at the width under the identifier, and returns
// their count; the text is written as they come, in one pass. Missing high bytes of a last partial
// element are 0. An empty input gives the first line and "};". Every line ends in lineEnd; the window's
// is CR LF. In the string form (head.form) width must be One.
std::uint64_t WriteArraySource(TextOutputFile& out, ByteSource& input, ElementWidth width,
                               std::string_view identifier, const ArrayHead& head = {},
                               LineEnd lineEnd = LineEnd::CrLf);
// The same for bytes[0, count), in memory.
void WriteArraySource(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count,
                      ElementWidth width, std::string_view identifier, const ArrayHead& head = {},
                      LineEnd lineEnd = LineEnd::CrLf);

// The number of elements an array of count bytes has at the width.
std::uint64_t ElementCount(std::uint64_t count, ElementWidth width) noexcept;

// Writes a header that declares the array with its element count (so sizeof works where it is included;
// the zero byte after the bytes counted too) and C linkage, for C and C++, inside an include guard of the
// given name, and defines the input's size in bytes as the identifier in upper case with "_SIZE" ("logo"
// gives LOGO_SIZE), a plain integer constant. At widths 2 and 4 it stops the compilation with #error
// where unsigned short or unsigned int is too narrow for the elements. The declaration is const, of char
// and aligned as head says (a static or rows-only head has no header); for the string form it is
// [NAME_SIZE + 1], the literal's zero counted. Lines end in lineEnd, like the array source's.
void WriteArrayHeader(TextOutputFile& out, std::uint64_t count, ElementWidth width,
                      std::string_view identifier, const ArrayHead& head, std::string_view guard,
                      LineEnd lineEnd = LineEnd::CrLf);

}  // namespace tabulix
