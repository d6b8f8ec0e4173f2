/*
 * Draws a temporary name's random characters from one generator, seeded at the first call.
 */
#include "convert/files/TemporaryName.h"

#include <cstddef>
#include <random>

namespace tabulix {

std::string TemporaryNameSuffix() {
    static std::mt19937 generator{std::random_device{}()};
    constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Both bounds are included, and sizeof counts the terminating zero: 63 - 2 = 61, the '9'.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix(8, ' ');
    for (char& c : suffix)
        c = letters[pick(generator)];
    return suffix;
}

}  // namespace tabulix
