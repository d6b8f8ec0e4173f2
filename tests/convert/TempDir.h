#pragma once
// A fresh folder for one test and the files in it (tests/support), and small helpers for the core's
// tests.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../support/TestFiles.h"
#include "convert/ConvertFile.h"

namespace tabulix::test {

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
