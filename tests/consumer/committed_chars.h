/*
 * Declares 49 chars and one more element, aligned to 16 bytes, for C and C++.
 */
#ifndef TABULIX_committed_chars_H
#define TABULIX_committed_chars_H
#define COMMITTED_CHARS_SIZE 49
#ifdef __cplusplus
extern "C" {
#endif
#ifdef __cplusplus
alignas(16) extern const char committed_chars[50];
#else
extern _Alignas(16) const char committed_chars[50];
#endif
#ifdef __cplusplus
}
#endif
#endif
