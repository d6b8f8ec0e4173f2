/*
 * Packs bytes 0x61 to 0x73 low byte first, zero-filling the last element.
 */
#ifdef __cplusplus
extern "C" const unsigned short x[];
#else
extern const unsigned short x[];
#endif
const unsigned short x[] = {0x6261, 0x6463, 0x6665, 0x6867, 0x6A69, 0x6C6B, 0x6E6D, 0x706F, 0x7271, 0x0073};
