/*
 * Turns one dropped address into a local path, or into nothing. The scheme and the host are
 * checked and cut off the front, what is left must start with a slash, and one pass then decodes
 * the percent-escapes into bytes.
 */
#include "components/DropAddresses.h"

#include <algorithm>

namespace tabulix {

namespace {

// Folds only the first argument, and only ASCII letters, so the second must already be lower case.
bool EqualsIgnoringCase(std::string_view text, std::string_view lowerCase) {
    return std::ranges::equal(text, lowerCase, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> DroppedFilePath(std::string_view address) {
    constexpr std::string_view scheme = "file:";
    if (address.size() < scheme.size() || !EqualsIgnoringCase(address.substr(0, scheme.size()), scheme))
        return std::nullopt;
    std::string_view rest = address.substr(scheme.size());
    // Tested before decoding, so an escaped "%3F" or "%23" passes and becomes part of the name.
    if (rest.find_first_of("?#") != std::string_view::npos)
        return std::nullopt;
    if (rest.starts_with("//")) {
        // With no slash after the host, find() gives npos and the minimum is the end: rest becomes
        // empty and fails the slash test below.
        const std::size_t pathStart = std::min(rest.find('/', 2), rest.size());
        const std::string_view host = rest.substr(2, pathStart - 2);
        if (!host.empty() && !EqualsIgnoringCase(host, "localhost"))
            return std::nullopt;
        rest.remove_prefix(pathStart);
    }
    if (!rest.starts_with('/'))
        return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text: in "/a%4", i is 2 and i + 2 = 4 is not below the
        // size 4. A bad first digit leaves low at -1 too, so one test covers both.
        const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

}  // namespace tabulix
