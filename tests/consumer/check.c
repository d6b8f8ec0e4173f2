/* Compares the embedded array with the file given as the argument; exits 0 when they hold the same
   bytes and the element count and the header's size fit the file's size. */
#include <stdio.h>

#include "data_bin.h"

int main(int argc, char** argv) {
    unsigned char bytes[1 << 16];
    FILE* file = argc == 2 ? fopen(argv[1], "rb") : NULL;
    if (!file)
        return 2;
    const size_t size = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    const size_t elements = sizeof data_bin / sizeof data_bin[0];
    if (elements != (size + 1) / 2 || DATA_BIN_SIZE != size) {
        fprintf(stderr, "%zu elements and size %zu for %zu bytes\n", elements, (size_t)DATA_BIN_SIZE, size);
        return 1;
    }
    for (size_t i = 0; i < size; ++i) {
        const unsigned byte = (data_bin[i / 2] >> (8 * (i % 2))) & 0xFFu;
        if (byte != bytes[i]) {
            fprintf(stderr, "byte %zu differs\n", i);
            return 1;
        }
    }
    return 0;
}
