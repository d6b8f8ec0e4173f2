#include "convert/files/FolderPart.h"

namespace tabulix {

// On Windows "\", "/" and a drive's ":" end the folder part ("C:\data\in.bin", "C:/data/in.bin",
// "C:in.bin"). Paths are UTF-8 here, in which these bytes only ever stand for themselves; the
// second byte of a double-byte character of an ANSI code page (0x5C in Shift-JIS "表") is a concern
// of the ANSI form only (AnsiNames.h).
std::size_t NameStart(std::string_view path) {
    const auto separator = path.find_last_of("\\/:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

}  // namespace tabulix
