#pragma once
// A buffer owned from malloc, calloc or realloc, freed with free: the core takes its large buffers that
// way so that untouched pages stay with the system and a growing buffer can be remapped, not copied.

#include <cstdlib>
#include <memory>

namespace tabulix {

struct FreeMemory {
    void operator()(void* p) const noexcept { std::free(p); }
};

template <class T>
using MallocBuffer = std::unique_ptr<T, FreeMemory>;

}  // namespace tabulix
