#pragma once
// A large buffer of the core's, aligned and owned: taken from the C runtime's heap, not from new, so that
// untouched pages stay with the system and a growing buffer can be remapped, not copied. Windows' C
// runtime has no aligned_alloc, and its aligned blocks must be grown and freed by their own calls: the
// three calls below are the whole of the difference, here alone.

#include <cstddef>
#include <cstdlib>
#include <memory>
#if defined(_WIN32)
#include <malloc.h>
#endif

namespace tabulix {

// size bytes starting at a multiple of alignment (a power of two); null when they cannot be had.
inline void* AllocateAligned(std::size_t alignment, std::size_t size) noexcept {
#if defined(_WIN32)
    return ::_aligned_malloc(size, alignment);
#else
    // aligned_alloc wants a size that is a multiple of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#endif
}

// A block from AllocateAligned grown (or shrunk) to size bytes, its contents kept; the new block need only
// be aligned as malloc's are. Null, the old block untouched, when they cannot be had.
inline void* ReallocateAligned(void* block, std::size_t alignment, std::size_t size) noexcept {
#if defined(_WIN32)
    return ::_aligned_realloc(block, size, alignment);
#else
    static_cast<void>(alignment);
    return std::realloc(block, size);
#endif
}

struct FreeAligned {
    void operator()(void* p) const noexcept {
#if defined(_WIN32)
        ::_aligned_free(p);
#else
        std::free(p);
#endif
    }
};

template <class T>
using MallocBuffer = std::unique_ptr<T, FreeAligned>;

}  // namespace tabulix
