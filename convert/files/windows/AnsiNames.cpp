#include "convert/files/windows/AnsiNames.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "convert/files/windows/ErrorCodes.h"
#include "convert/files/windows/WideText.h"
#include "convert/format/PathNames.h"

namespace tabulix {

std::string AnsiIdentifierFor(std::string_view outputPath, unsigned codePage) {
    const std::string_view identifier = IdentifierFor(outputPath);
    const UINT page = codePage == 0 ? ::GetACP() : codePage;
    // UTF-8 takes no best-fit flag (Windows refuses it) and lacks no character.
    if (page == CP_UTF8)
        return std::string(identifier);
    // A character beyond the 16-bit range is two wide units, each of which the conversion would make a
    // "?"; no ANSI code page has such a character, so it goes in as one "?".
    std::wstring wide;
    for (const wchar_t unit : WideFromUtf8(identifier)) {
        if (IS_LOW_SURROGATE(unit) && !wide.empty() && IS_HIGH_SURROGATE(wide.back()))
            wide.back() = L'?';
        else
            wide += unit;
    }
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int bytes =
        ::WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes == 0)
        ThrowForLastError();
    std::string ansi(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), bytes, nullptr,
                          nullptr);
    return ansi;
}

}  // namespace tabulix
