#ifdef __cplusplus
extern "C" unsigned int data[];
#else
extern unsigned int data[];
#endif
unsigned int data[] = {0x64636261, 0x68676665, 0x6C6B6A69, 0x706F6E6D, 0x00737271};
