#pragma once
// The POSIX side of TestFiles.h.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tabulix::test {

inline std::filesystem::path MakeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tabulix-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace tabulix::test
