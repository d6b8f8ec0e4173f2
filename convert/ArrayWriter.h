#pragma once
// Writes one C array definition holding a buffer's bytes as 1-, 2- or 4-byte unsigned little-endian
// elements in upper-case hexadecimal, eight to a row, every line ending in CR LF. For "abc" at width 2:
//   unsigned short<TAB>abc[]={<CR><LF>
//   0x6261,0x0063};<CR><LF>

#include <cstdint>
#include <functional>
#include <string_view>

#include "convert/ConvertFile.h"

namespace tabulix {

class InputReading;
class TextOutputFile;

// A width the field can hold while the user types becomes one the writer knows, as the field itself
// settles it: below 1 gives 1, above 4 gives 4, and 3 (never kept by the field) gives 4.
ElementWidth SettleWidth(ElementWidth width) noexcept;

// What may stand before the element rows besides the window's first line. The defaults keep that line
// alone; the rows never change.
struct ArrayHead {
    // The array is declared const.
    bool constant = false;
    // A declaration with C linkage comes first, so that the array links by its plain name from C and C++
    // files alike, whichever language compiles it (in C++ a const array at namespace scope would
    // otherwise stay inside its own file).
    bool declaredFirst = false;
};

// For bytes still arriving: called with an end before bytes[0, end) are first used, from a helper
// thread too; returns once they are there, or throws to stop the writing.
using AwaitBytes = std::function<void(std::uint64_t end)>;

// Writes the array source for bytes[0, count) at the (settled) width under the identifier, unchanged.
// Missing high bytes of a last partial element are 0. An empty input gives the first line and "};".
void WriteArraySource(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count,
                      ElementWidth width, std::string_view identifier, const ArrayHead& head = {},
                      const AwaitBytes& awaitBytes = {});

// The same for a file still being read, its text written as its bytes arrive. A failure to read is
// thrown instead of any failure to write, as if the input had been read whole before out was touched.
// Should the file end before the size it had when opened, the text is taken back (out must be a file
// that can be cut) and written again for the bytes there are. On return the reading is finished.
void WriteArrayWhileReading(TextOutputFile& out, InputReading& input, ElementWidth width,
                            std::string_view identifier, const ArrayHead& head = {});

// The number of elements an array of count bytes has at the (settled) width.
std::uint64_t ElementCount(std::uint64_t count, ElementWidth width) noexcept;

// Writes a header that declares the array with its element count (so sizeof works where it is included)
// and C linkage, for C and C++, inside an include guard of the given name. Lines end in CR LF like the
// array source's.
void WriteArrayHeader(TextOutputFile& out, std::uint64_t count, ElementWidth width,
                      std::string_view identifier, bool constant, std::string_view guard);

}  // namespace tabulix
