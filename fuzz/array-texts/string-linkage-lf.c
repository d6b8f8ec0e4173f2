/*
 * Defines 40 bytes from three adjacent literals, which the compiler joins.
 */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverlength-strings"
#ifdef __cplusplus
/* Without this earlier declaration, C++ would give the const array internal linkage. */
extern "C" const unsigned char blob[];
#else
extern const unsigned char blob[];
#endif
const unsigned char blob[] =
    "\xE3\xBE\x31\x38\xFB\x1F\x6D\x5C\xFD\x5E\xFB\xC1\x33\x63\xFF\xCE\xE9\x49\x24\x03\x9F\x0B\xF5\x5C\xEC\xFD"
    "\x7B\x56\xCF\x9D\x51\x12"
    "\x07\xFE\xB8\xAB\x82\x7B\x60\xD4";
#pragma GCC diagnostic pop
