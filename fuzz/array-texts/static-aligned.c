#ifdef __cplusplus
alignas(16) static const unsigned short blob[] = {
#else
static _Alignas(16) const unsigned short blob[] = {
#endif
    0x6261, 0xFF80, 0x6463, 0x6665, 0x6867, 0x6A69};
