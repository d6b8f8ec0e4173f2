#pragma once
// A fresh folder under the system's temporary folder for one test, removed with all it holds afterwards,
// and small helpers for the files in it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "convert/ConvertFile.h"

namespace tabulix::test {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabulix-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // In blocks, not a character at a time: some tests read texts of many megabytes.
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// Converts input to output with width as the width field's reading, answering the prompt with output.
inline void Convert(const std::string& input, const std::string& output, int width) {
    ConvertFile(
        input, [&](const std::string&) { return std::optional(output); }, [&] { return width; });
}

// The bytes 0, 1, ..., n - 1 (mod 256).
inline std::string Sequence(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Pseudo-random bytes, the same for the same seed.
inline std::string RandomBytes(std::size_t n, unsigned seed) {
    std::string bytes(n, '\0');
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<char>(seed >> 16);
    }
    return bytes;
}

}  // namespace tabulix::test
