/*
 * Gives the helpers declared in TestFiles.h their POSIX bodies: mkdtemp makes the folder, names
 * pass through as plain bytes, and descriptors are counted in /proc.
 */
#pragma once
// The POSIX side of TestFiles.h.

#include <stdlib.h>

#include <cstddef>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tabulix::test {

inline std::filesystem::path MakeTemporaryFolder() {
    // mkdtemp writes the name it chose over the six X's in place, so the pattern must be a
    // writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "tabulix-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

inline std::filesystem::path PathOf(const std::string& name) {
    return name;
}

inline void RemoveFolder(const std::filesystem::path& folder) noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

inline std::size_t OpenDescriptors() {
    // The listing's own descriptor is counted too, so compare two counts and don't read one alone.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}

}  // namespace tabulix::test
