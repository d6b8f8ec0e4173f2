/*
 * Converts text between UTF-8 and UTF-16 in two passes: the first call gets no buffer and returns
 * the size needed, the second fills a string of that size. Empty text returns early in both
 * directions, because the Windows calls reject a length of zero.
 */
#include "convert/wide/WideText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <climits>

namespace tabulix::wide {

namespace {

// The length for the conversion calls, which count in int; no name or message comes near their limit.
bool Length(std::size_t size, int& length, unsigned long& error) {
    // Tested before the cast, since a larger size would not survive the narrowing to int.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    length = static_cast<int>(size);
    return true;
}

std::optional<std::wstring> Convert(std::string_view utf8, DWORD flags, unsigned long& error) {
    int size = 0;
    if (utf8.empty())
        return std::wstring();
    if (!Length(utf8.size(), size, error))
        return std::nullopt;
    const int chars = ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, nullptr, 0);
    // The input is not empty here, so zero can only mean failure.
    if (chars == 0) {
        error = ::GetLastError();
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, wide.data(), chars);
    return wide;
}

}  // namespace

std::optional<std::wstring> FromUtf8(std::string_view utf8, unsigned long& error) {
    return Convert(utf8, MB_ERR_INVALID_CHARS, error);
}

std::wstring FromUtf8Shown(std::string_view utf8) {
    unsigned long error = 0;
    // Without MB_ERR_INVALID_CHARS bad bytes are replaced instead of failing the call; if the
    // conversion still fails, the result is empty and the error number is dropped.
    return Convert(utf8, 0, error).value_or(std::wstring());
}

std::optional<std::string> ToUtf8(std::wstring_view wide, unsigned long& error) {
    int size = 0;
    if (wide.empty())
        return std::string();
    if (!Length(wide.size(), size, error))
        return std::nullopt;
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace tabulix::wide
