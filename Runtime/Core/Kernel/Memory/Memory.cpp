// The labelled allocation functions and the global operator new and delete, all served by the
// memory manager (global new and delete under label NewDelete).
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include "Runtime/Core/Kernel/Memory/MemoryManager.h"

namespace MemoryDetail
{
// The full paths, out of line so that the common cases need no stack frame and end in a jump here
// with their arguments as they came.
ORVEX_NOINLINE void* AllocateWithManager(size_t size, size_t alignment, MemoryLabel label, int options,
                                         const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

ORVEX_NOINLINE void DeallocateWithManager(void* pointer, MemoryLabel label)
{
    GetMemoryManager().Deallocate(pointer, label);
}
} // namespace MemoryDetail

void* MallocWithLabel(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    // The acquire load pairs with the release store in CreateMemoryManager, so a thread that sees
    // the pointer also sees the finished manager. While it is null the shortcut is skipped.
    if (MemoryManager* manager = MemoryManagerDetail::s_Instance.load(std::memory_order_acquire))
    {
        // Null is not a failure here. It means the shortcut did not serve the request, and the
        // full path, which also gets the options and the call site, decides and reports.
        if (void* block = manager->AllocateSmall(size, alignment, label))
            return block;
    }
    return MemoryDetail::AllocateWithManager(size, alignment, label, options, file, line);
}

// Has no small-block shortcut. A null pointer allocates, and a size of 0 frees the block and
// returns null.
void* ReallocWithLabel(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                       int line)
{
    return GetMemoryManager().Reallocate(pointer, size, alignment, label, options, file, line);
}

void FreeWithLabel(void* pointer, MemoryLabel label)
{
    if (pointer == nullptr)
        return;
    // The pointer is read without creating a manager; a null one goes to the full path with the
    // block.
    MemoryManager* manager = MemoryManagerDetail::s_Instance.load(std::memory_order_acquire);
    // False hands the block on to Deallocate, which can search for its owner by address.
    if (manager != nullptr && manager->DeallocateSmall(pointer, label))
        return;
    MemoryDetail::DeallocateWithManager(pointer, label);
}

// Takes the label before the alignment, the reverse of MallocWithLabel. Null comes back on
// failure, and LabelledNew tests for it before constructing.
void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int line)
{
    return MallocWithLabel(size, alignment, label, kAllocateOptionNone, file, line);
}

void DeleteWithLabel(void* pointer, MemoryLabel label) noexcept
{
    FreeWithLabel(pointer, label);
}

void InitializeMemoryForCurrentThread()
{
    // A stack size of 0 selects the manager's default: 1 MB on the main thread, 64 KB elsewhere.
    // On the main thread this also sets up the allocators if they are not running yet.
    GetMemoryManager().ThreadInitialize(0);
}

void CleanupMemoryForCurrentThread()
{
    // On the main thread this shuts the label allocators down as well; later requests are served
    // by the fallback heap.
    GetMemoryManager().ThreadCleanup();
}

namespace
{
const char kOverloadedNew[] = "Overloaded New";
const char kOverloadedNewArray[] = "Overloaded New[]";

// Asks for no quiet failure, so running out of memory is reported even for the nothrow forms,
// which then return null.
inline void* GlobalNew(size_t size, size_t alignment, const char* source)
{
    return GetMemoryManager().Allocate(size, alignment, kMemNewDelete, kAllocateOptionNone, source, 0);
}

// The throwing forms: a size of 0 takes 4 bytes, and a failure (already reported by the memory
// manager) throws as the language requires of them.
inline void* ThrowingGlobalNew(size_t size, size_t alignment, const char* source)
{
    // The nothrow forms pass a size of 0 on unchanged, and Allocate raises it to 1.
    void* block = GlobalNew(size != 0 ? size : 4, alignment, source);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

// The label is a first guess: Deallocate searches for the owner when the NewDelete allocator does
// not recognise the block.
inline void GlobalDelete(void* pointer) noexcept
{
    if (pointer != nullptr)
        GetMemoryManager().Deallocate(pointer, kMemNewDelete);
}
} // namespace

void* operator new(size_t size)
{
    return ThrowingGlobalNew(size, kDefaultMemoryAlignment, kOverloadedNew);
}
void* operator new[](size_t size)
{
    return ThrowingGlobalNew(size, kDefaultMemoryAlignment, kOverloadedNewArray);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return ThrowingGlobalNew(size, size_t(alignment), kOverloadedNew);
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return ThrowingGlobalNew(size, size_t(alignment), kOverloadedNewArray);
}

// The nothrow forms call GlobalNew directly, so a failure reaches the caller as null and no
// exception leaves the function.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return GlobalNew(size, kDefaultMemoryAlignment, kOverloadedNew);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return GlobalNew(size, kDefaultMemoryAlignment, kOverloadedNewArray);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return GlobalNew(size, size_t(alignment), kOverloadedNew);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return GlobalNew(size, size_t(alignment), kOverloadedNewArray);
}

void operator delete(void* pointer) noexcept
{
    GlobalDelete(pointer);
}
void operator delete[](void* pointer) noexcept
{
    GlobalDelete(pointer);
}
// The size and alignment that the language passes to the delete forms are ignored, because the
// block is found by its address alone.
void operator delete(void* pointer, size_t) noexcept
{
    GlobalDelete(pointer);
}
void operator delete[](void* pointer, size_t) noexcept
{
    GlobalDelete(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    GlobalDelete(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    GlobalDelete(pointer);
}
void operator delete(void* pointer, size_t, std::align_val_t) noexcept
{
    GlobalDelete(pointer);
}
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept
{
    GlobalDelete(pointer);
}
// The nothrow deletes are called by the language when a constructor throws inside a nothrow new
// expression.
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    GlobalDelete(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    GlobalDelete(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    GlobalDelete(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    GlobalDelete(pointer);
}
