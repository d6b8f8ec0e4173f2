#pragma once
// The Windows side of TestFiles.h.

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "convert/files/windows/WideText.h"

namespace tabulix::test {

// Named after the process, the time and a count, taken only if no other has it (as mkdtemp does).
inline std::filesystem::path MakeTemporaryFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (unsigned attempt = 0;; ++attempt) {
        const std::filesystem::path path =
            base / ("tabulix-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                    std::to_string(::GetTickCount64()) + "-" + std::to_string(attempt));
        if (::CreateDirectoryW(path.c_str(), nullptr))
            return path;
        if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt > 1000)
            throw std::runtime_error("cannot make a temporary folder");
    }
}

inline std::filesystem::path PathOf(const std::string& name) {
    return WideFromUtf8(name);
}

// A read-only file (a test's, or one the system gave that attribute) is made writable first: Windows
// removes none.
inline void RemoveFolder(const std::filesystem::path& folder) noexcept {
    std::error_code ignored;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, ignored);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored)) {
        const DWORD attributes = ::GetFileAttributesW(entry->path().c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            ::SetFileAttributesW(entry->path().c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    std::filesystem::remove_all(folder, ignored);
}

// The runtime's descriptors, as the core holds its files (wine counts no handles: its
// GetProcessHandleCount gives 0). msvcrt answers a closed one with -1, and has 2048 at most.
inline std::size_t OpenDescriptors() {
    std::size_t open = 0;
    for (int fd = 0; fd < 2048; ++fd)
        open += ::_get_osfhandle(fd) != -1;
    return open;
}

// The folder the test program runs from.
inline std::filesystem::path OwnFolder() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);
    }
    return std::filesystem::path(self).parent_path();
}

}  // namespace tabulix::test
