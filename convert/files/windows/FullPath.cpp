#include "convert/files/windows/FullPath.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace tabulix {

std::wstring FullPathOf(const std::wstring& path) {
    if (path.empty())
        return path;
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // The length without the terminator when it fits, with it when a larger buffer is needed.
        const DWORD n =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return path;
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

}  // namespace tabulix
