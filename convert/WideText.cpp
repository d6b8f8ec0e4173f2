/*
 * Converts text between UTF-8 and UTF-16 with two system calls each way: the first only measures,
 * the second fills a string of exactly that length. Empty text returns early, since the calls
 * reject a length of zero.
 */
#include "convert/WideText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <climits>
#include <string>

#include "convert/Errors.h"
#include "convert/WindowsErrorCodes.h"

namespace tabulix {

namespace {

// The conversion calls count in int; no name or message comes near that.
int Length(std::size_t size) {
    // Checked before the cast: a larger size could turn negative, and -1 tells the calls to look
    // for a terminating zero.
    if (size > static_cast<std::size_t>(INT_MAX))
        throw EInOutError(CodeForWindowsError(ERROR_FILENAME_EXCED_RANGE), ERROR_FILENAME_EXCED_RANGE);
    return static_cast<int>(size);
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size = Length(utf8.size());
    const int chars = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (chars == 0)
        ThrowForLastError();
    // An explicit length leaves the terminating zero out of the count: the two bytes of "é" give
    // chars = 1.
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), chars);
    return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int size = Length(wide.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace tabulix
