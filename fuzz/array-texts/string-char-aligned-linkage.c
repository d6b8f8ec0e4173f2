#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverlength-strings"
#ifdef __cplusplus
extern "C" const char t[];
#else
extern const char t[];
#endif
#ifdef __cplusplus
alignas(8) const char t[] =
#else
_Alignas(8) const char t[] =
#endif
    "\x73\x68\x61\x64\x65\x72\x80\x00\x78";
#pragma GCC diagnostic pop
