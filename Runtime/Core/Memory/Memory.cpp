// Interim labelled allocation over the C heap, until the memory manager serves these calls.
#include "Runtime/Core/Memory/Memory.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* MallocWithLabel(size_t size, size_t alignment, MemoryLabel, int, const char*, int)
{
    if (alignment < 16)
        alignment = 16;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size ? size : 1) != 0)
        return nullptr;
    return p;
}

void* ReallocWithLabel(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (pointer == nullptr)
        return MallocWithLabel(size, alignment, label, options, file, line);
    if (size == 0)
    {
        std::free(pointer);
        return nullptr;
    }
    void* p = MallocWithLabel(size, alignment, label, options, file, line);
    if (p == nullptr)
        return nullptr;
    size_t old = malloc_usable_size(pointer);
    std::memcpy(p, pointer, old < size ? old : size);
    std::free(pointer);
    return p;
}

void FreeWithLabel(void* pointer, MemoryLabel)
{
    std::free(pointer);
}

void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int line)
{
    return MallocWithLabel(size, alignment, label, 0, file, line);
}

void DeleteWithLabel(void* pointer, MemoryLabel label) noexcept
{
    FreeWithLabel(pointer, label);
}

void InitializeMemoryForCurrentThread() {}
void CleanupMemoryForCurrentThread() {}
