#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverlength-strings"
unsigned char s[] = "\x61\x62\x5C\x22\x00\xFF";
#pragma GCC diagnostic pop
