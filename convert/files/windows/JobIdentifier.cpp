#include "convert/files/JobIdentifier.h"

#include "convert/files/windows/AnsiNames.h"

namespace tabulix {

// On Windows the window's array name is in the system's ANSI code page, in which the compilers and
// editors of that system read a name's bytes (Shift-JIS "表" is 0x95 0x5C, not UTF-8's three bytes).
std::string JobIdentifierFor(std::string_view outputPath) {
    return AnsiIdentifierFor(outputPath);
}

}  // namespace tabulix
