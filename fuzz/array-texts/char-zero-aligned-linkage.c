#ifdef __cplusplus
extern "C" const char text[];
#else
extern const char text[];
#endif
#ifdef __cplusplus
alignas(8) const char text[] = {
#else
_Alignas(8) const char text[] = {
#endif
    '\x61', '\x62', '\x80', '\xFF', '\x63', '\x64', '\x65', '\x66', '\x67', '\x68', '\x69', '\x6A', 0};
