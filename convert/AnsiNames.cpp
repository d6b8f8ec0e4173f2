/*
 * Converts an output path's identifier from UTF-8 through UTF-16 to code page bytes, measuring
 * with one call before a second fills the string.
 */
#include "convert/AnsiNames.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "convert/PathNames.h"
#include "convert/WideText.h"
#include "convert/WindowsErrorCodes.h"

namespace tabulix {

std::string AnsiIdentifierFor(std::string_view outputPath, unsigned codePage) {
    const std::wstring wide = WideFromUtf8(IdentifierFor(outputPath));
    // WideCharToMultiByte fails on a zero length, so an empty name would otherwise throw.
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    // With an explicit length no terminator is counted: 表 measures 2 bytes under Shift-JIS.
    const int bytes =
        ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes == 0)
        ThrowForLastError();
    std::string ansi(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

}  // namespace tabulix
