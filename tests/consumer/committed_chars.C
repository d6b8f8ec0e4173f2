#ifdef __cplusplus
extern "C" const char	committed_chars[];
#else
extern const char	committed_chars[];
#endif
#ifdef __cplusplus
alignas(16) const char	committed_chars[]={
#else
_Alignas(16) const char	committed_chars[]={
#endif
'\x41','\x6E','\x20','\x61','\x73','\x73','\x65','\x74',
'\x20','\x63','\x6F','\x6D','\x6D','\x69','\x74','\x74',
'\x65','\x64','\x20','\x74','\x6F','\x67','\x65','\x74',
'\x68','\x65','\x72','\x20','\x77','\x69','\x74','\x68',
'\x20','\x69','\x74','\x73','\x20','\x61','\x72','\x72',
'\x61','\x79','\x20','\x74','\x65','\x78','\x74','\x2E',
'\x0A',0};
