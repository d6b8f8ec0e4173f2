/*
 * Defines a file-local char array aligned to 16, spelled for each language.
 */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverlength-strings"
#ifdef __cplusplus
alignas(16) static char s[] =
#else
static _Alignas(16) char s[] =
#endif
    "\x73\x68\x61\x64\x65\x72\x80\x00\x78";
#pragma GCC diagnostic pop
