#pragma once
// Whether full rows can be handled sixteen characters at a time with SSSE3 byte shuffles: built in on
// x86-64 only, used where the processor runs them. The row formatter and the reader of array texts both
// take their choice from this one test.

#if defined(__x86_64__)
#include <immintrin.h>
#define TABULIX_VECTOR_ROWS 1
#endif

namespace tabulix {

inline bool ProcessorRunsVectorRows() noexcept {
#ifdef TABULIX_VECTOR_ROWS
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}

}  // namespace tabulix
