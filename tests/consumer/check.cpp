// Compares the embedded array with the file given as the argument, from C++.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "asset_chars.h"
#include "asset_string_chars.h"
#include "asset_text.h"
#include "blob.h"
#include "data_text.h"

// asset_chars holds asset_text's bytes, a zero byte after them, at an address of 64.
static bool AssetCharsHoldTheText() {
    constexpr std::size_t width = sizeof asset_text[0];
    for (std::size_t i = 0; i < ASSET_CHARS_SIZE; ++i)
        if (static_cast<unsigned char>(asset_chars[i]) !=
            ((asset_text[i / width] >> (8 * (i % width))) & 0xFFu))
            return false;
    return ASSET_CHARS_SIZE == ASSET_TEXT_SIZE && sizeof asset_chars == ASSET_CHARS_SIZE + 1 &&
           asset_chars[ASSET_CHARS_SIZE] == 0 && reinterpret_cast<std::uintptr_t>(asset_chars) % 64 == 0;
}

// The string form's asset_string_chars holds the same text, as chars, its literal's zero after them, at
// an address of 32.
static bool AssetStringCharsHoldTheText() {
    return ASSET_STRING_CHARS_SIZE == ASSET_CHARS_SIZE && sizeof asset_string_chars == sizeof asset_chars &&
           std::equal(std::begin(asset_chars), std::end(asset_chars), std::begin(asset_string_chars)) &&
           reinterpret_cast<std::uintptr_t>(asset_string_chars) % 32 == 0;
}

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::ifstream file(argv[1], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file || sizeof blob != bytes.size() || BLOB_SIZE != bytes.size() ||
        !std::equal(bytes.begin(), bytes.end(), std::begin(blob),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
        std::cerr << "blob differs from " << argv[1] << "\n";
        return 1;
    }
    // The string form: the literal's zero after the bytes.
    if (sizeof data_text != bytes.size() + 1 || DATA_TEXT_SIZE != bytes.size() ||
        data_text[bytes.size()] != 0 ||
        !std::equal(bytes.begin(), bytes.end(), std::begin(data_text),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
        std::cerr << "data_text differs from " << argv[1] << "\n";
        return 1;
    }
    if (!AssetCharsHoldTheText()) {
        std::cerr << "asset_chars differs from asset_text\n";
        return 1;
    }
    if (!AssetStringCharsHoldTheText()) {
        std::cerr << "asset_string_chars differs from asset_chars\n";
        return 1;
    }
    return 0;
}
