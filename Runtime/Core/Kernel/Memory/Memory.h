#pragma once
// Labelled allocation: the only way engine code allocates memory.
//   void* p = ORVEX_MALLOC(kMemFile, size);          ORVEX_FREE(kMemFile, p);
//   Foo* f = ORVEX_NEW(Foo, kMemManager)(args...);   ORVEX_DELETE(f, kMemManager);

#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"

#include <new>
#include <type_traits>
#include <utility>

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1 << 0,
};

enum
{
    kDefaultMemoryAlignment = 16
};

void* MallocWithLabel(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
void* ReallocWithLabel(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                       int line);
void FreeWithLabel(void* pointer, MemoryLabel label);

// The labelled allocation behind ORVEX_NEW; options 0.
void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int line);
// Frees what NewWithLabel returned; never throws. Does not run a destructor.
void DeleteWithLabel(void* pointer, MemoryLabel label) noexcept;

// Per-thread memory state (the thread's temporary stack); `Thread` calls these around its entry.
void InitializeMemoryForCurrentThread();
void CleanupMemoryForCurrentThread();

#define ORVEX_MALLOC(label, size) \
    MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ORVEX_MALLOC_ALIGNED(label, size, align) \
    MallocWithLabel((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ORVEX_MALLOC_NULL(label, size)                                                                          \
    MallocWithLabel((size), kDefaultMemoryAlignment, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, \
                    __LINE__)
#define ORVEX_REALLOC(label, pointer, size) \
    ReallocWithLabel((pointer), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ORVEX_REALLOC_ALIGNED(label, pointer, size, align) \
    ReallocWithLabel((pointer), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define ORVEX_FREE(label, pointer) FreeWithLabel((pointer), (label))

namespace orvex_memory_detail
{
// Placement helper so that ORVEX_NEW(Type, label)(args) reads like a constructor call.
template<typename T>
struct LabelledNew
{
    MemoryLabel label;
    size_t alignment;
    const char* file;
    int line;

    template<typename... Args>
    T* operator()(Args&&... args) const
    {
        void* memory = NewWithLabel(sizeof(T), label, alignment, file, line);
        if (memory == nullptr)
            return nullptr;
        try
        {
            return new (memory) T(std::forward<Args>(args)...);
        }
        catch (...)
        {
            DeleteWithLabel(memory, label);
            throw;
        }
    }
};

template<typename T>
inline void DeleteObject(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    // A polymorphic object may be deleted through a base that does not start the allocation;
    // the most derived object's address is the block to free.
    void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = const_cast<void*>(dynamic_cast<const volatile void*>(object));
    else
        block = const_cast<void*>(static_cast<const volatile void*>(object));
    object->~T();
    DeleteWithLabel(block, label);
}
}

#define ORVEX_ALIGN_OF_NEW(T) (alignof(T) > kDefaultMemoryAlignment ? alignof(T) : size_t(kDefaultMemoryAlignment))
#define ORVEX_NEW(T, label) (orvex_memory_detail::LabelledNew<T>{(label), ORVEX_ALIGN_OF_NEW(T), __FILE__, __LINE__})
#define ORVEX_NEW_ALIGNED(T, label, align) (orvex_memory_detail::LabelledNew<T>{(label), (align), __FILE__, __LINE__})
#define ORVEX_DELETE(object, label) orvex_memory_detail::DeleteObject((object), (label))
