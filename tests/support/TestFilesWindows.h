#pragma once
// The Windows side of TestFiles.h.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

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

}  // namespace tabulix::test
