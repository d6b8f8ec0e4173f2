#pragma once
// Writes one C array definition holding a buffer's bytes as 1-, 2- or 4-byte unsigned little-endian
// elements in upper-case hexadecimal, eight to a row, every line ending in CR LF. For "abc" at width 2:
//   unsigned short<TAB>abc[]={<CR><LF>
//   0x6261,0x0063};<CR><LF>

#include <cstdint>
#include <string_view>

#include "convert/ConvertFile.h"

namespace tabulix {

class TextOutputFile;

// A width the field can hold while the user types becomes one the writer knows, as the field itself
// settles it: below 1 gives 1, above 4 gives 4, and 3 (never kept by the field) gives 4.
ElementWidth SettleWidth(ElementWidth width) noexcept;

// Writes the array source for bytes[0, count) at the (settled) width under the identifier, unchanged.
// Missing high bytes of a last partial element are 0. An empty input gives the first line and "};".
void WriteArraySource(TextOutputFile& out, const unsigned char* bytes, std::uint64_t count,
                      ElementWidth width, std::string_view identifier);

}  // namespace tabulix
