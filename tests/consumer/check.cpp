// Compares the embedded array with the file given as the argument, from C++.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "blob.h"
#include "data_text.h"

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
    if (sizeof data_text != bytes.size() + 1 || DATA_TEXT_SIZE != bytes.size() || data_text[bytes.size()] != 0 ||
        !std::equal(bytes.begin(), bytes.end(), std::begin(data_text),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; })) {
        std::cerr << "data_text differs from " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
