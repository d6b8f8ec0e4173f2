#include "convert/files/DeviceNames.h"

#include "convert/Errors.h"
#include "convert/files/windows/FullPath.h"
#include "convert/files/windows/WideText.h"

namespace tabulix {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

std::optional<std::string> DeviceNameOf(std::string_view path) {
    // "\\.\NUL" and "\\?\C:\nul" (either slash) say which namespace they mean: taken as said.
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
        (path[2] == '.' || path[2] == '?') && IsSeparator(path[3]))
        return std::nullopt;
    std::wstring wide;
    try {
        wide = WideFromUtf8(path);
    } catch (const EInOutError&) {
        return std::nullopt;  // no name of the system's at all: the step that opens it tells so
    }
    const std::wstring full = FullPathOf(wide);
    constexpr std::wstring_view deviceNamespace = L"\\\\.\\";
    if (full.size() <= deviceNamespace.size() ||
        full.compare(0, deviceNamespace.size(), deviceNamespace) != 0)
        return std::nullopt;
    std::string name = Utf8FromWide(full.substr(deviceNamespace.size()));
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

}  // namespace tabulix
