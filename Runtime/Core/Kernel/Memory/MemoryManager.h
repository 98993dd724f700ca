#pragma once
// The process-wide memory manager: every labelled allocation goes through it. It maps each
// MemoryLabel to one of a handful of allocators, gives every thread its temporary stack, finds
// the allocator that owns any pointer and reports running out of memory with an overview.
//
// It exists before any other code runs: the manager and its allocators live in a static arena
// (no heap needed), and until the main thread initialises it everything is served by the
// fallback heap. Blocks from before initialisation stay valid and are freed through ownership
// lookup later. After the main thread's cleanup the fallback heap serves again, and blocks of the
// heap allocators can still be freed.

#include "Runtime/Core/Kernel/Containers/TempString.h"
#include "Runtime/Core/Kernel/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Kernel/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/Core/Kernel/Memory/OrvexDefaultAllocator.h"
#include "Runtime/Core/Kernel/Memory/StackAllocator.h"
#include "Runtime/Core/Kernel/Memory/TLSAllocator.h"
#include "Runtime/Core/Kernel/Memory/ThreadsafeLinearAllocator.h"

const size_t kMemoryManagerArenaAlignment = 64;

// Arena bytes an allocator object of type T takes.
template<class T>
constexpr size_t MemoryManagerArenaBytes()
{
    return (sizeof(T) + kMemoryManagerArenaAlignment - 1) & ~(kMemoryManagerArenaAlignment - 1);
}

class MemoryManager
{
public:
    MemoryManager();
    // Destroys every allocator; only memory managers made by tests are ever destroyed.
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
    void Deallocate(void* pointer, MemoryLabel label);

    // The common cases of Allocate and Deallocate, taken first by the labelled allocation
    // functions: a small block of a label whose allocator has per-thread caches, served from and
    // returned to the calling thread's cache. Null (false) when the full path has to run; the
    // result of the full path would be the same block handling, statistics and all.
    void* AllocateSmall(size_t size, size_t alignment, MemoryLabel label)
    {
        if (size - 1 >= size_t(SmallBlockHeap::kMaxSize) || alignment > SmallBlockHeap::kMaxAlignment ||
            unsigned(label) >= unsigned(kMemLabelCount))
            return nullptr;
        // Set only while the manager is active.
        SmallBlockHeap* heap = m_LabelSmallHeaps[label];
        return heap != nullptr ? heap->AllocateFromThreadCache(size) : nullptr;
    }
    // A regular label's block (the temporary labels have allocators of their own) may be freed by
    // whichever heap owns it: the full path would find the same owner.
    bool DeallocateSmall(void* pointer, MemoryLabel label) const
    {
        return label > kMemTempOverflow && m_Active && SmallBlockHeap::FreeToThreadCache(pointer);
    }
    void* Reallocate(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                     int line);

    // The allocator of a built-in label; null for any other label.
    BaseAllocator* GetAllocator(MemoryLabel label);
    BaseAllocator* FindOwningAllocator(const void* pointer);
    void FreeFromOwningAllocator(void* pointer);

    // Called by every thread before its work and after it (the main thread first initialises the
    // allocators and last tears them down). stackSize 0 takes the default temporary stack size:
    // 1 MB on the main thread, 64 KB on the others.
    void ThreadInitialize(size_t stackSize);
    void ThreadCleanup();

    // Once per frame (cleanup false) and once at shutdown (true) on the main thread.
    void FrameMaintenance(bool cleanup);
    // Maintenance of the calling thread's temporary stack, for threads with work rounds of their own.
    void ThreadFrameMaintenance();
    // Resizes the calling thread's temporary stack (while it holds nothing).
    void SetTempAllocatorBlockSize(size_t size);

    // Hooks around the script runtime stopping its threads for unreferenced-asset collection.
    void BeforeWorldStop() {}
    void AfterWorldRestart() {}

    // Prints and logs the out-of-memory report (failure text and memory overview).
    void ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int line, const char* file);
    // Is handed the failure text (what could not be allocated, where) before the report is made
    // (null: none). The player's start-up installs one that ends the start-up there, before the
    // engine goes on without the memory; a handler that returns lets the report follow.
    typedef void OutOfMemoryHandler(const char* failure);
    static void SetOutOfMemoryHandler(OutOfMemoryHandler* handler);
    void AppendMemoryOverview(TempString& text);

    bool IsActive() const { return m_Active; }
    BaseAllocator* GetFallbackAllocator();

    // The alignment every allocator is asked for: the request, at least 16.
    static size_t GetEffectiveAlignment(size_t alignment) { return ((alignment == 0 ? 0 : alignment - 1) | 15) + 1; }

private:
    typedef OrvexDefaultAllocator<LowLevelAllocator> DefaultAllocator;
    typedef DynamicHeapAllocator<LowLevelAllocator> FallbackAllocator;
    typedef TLSAllocator<StackAllocator> ThreadTempAllocator;

    enum
    {
        kMaxAllocators = 16,
        kArenaAlignment = kMemoryManagerArenaAlignment,
    };

    static constexpr size_t kArenaSize =
        MemoryManagerArenaBytes<FallbackAllocator>() + 4 * MemoryManagerArenaBytes<DefaultAllocator>() +
        MemoryManagerArenaBytes<IphoneNewLabelAllocator>() + MemoryManagerArenaBytes<ThreadsafeLinearAllocator>() +
        MemoryManagerArenaBytes<ThreadTempAllocator>();

    void* CarveArena(size_t size);
    template<class T, class... Args>
    T* NewInArena(Args&&... args);

    void InitializeAllocators();
    void InitializeDefaultAllocators();
    void RegisterAllocator(BaseAllocator* allocator, const MemoryLabel* labels, size_t labelCount);
    void* MoveToNewBlock(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                         int line);
    void LogSizeOverflow(int options);

    BaseAllocator* m_Allocators[kMaxAllocators]; // registration order: overview and ownership lookups
    int m_NumAllocators;
    bool m_Initialized;
    bool m_Active;
    ThreadTempAllocator* m_ThreadTempAllocator; // serves TempAlloc while active
    FallbackAllocator* m_FallbackAllocator;
    BaseAllocator* m_LabelAllocators[kMemLabelCount];
    // Each label's allocator's heap of per-thread caches, when it has one (null otherwise, and for
    // every label while the manager is not active: AllocateSmall asks nothing else).
    SmallBlockHeap* m_LabelSmallHeaps[kMemLabelCount];

    // The heap allocators are made once and live as long as the manager: after the main thread's
    // cleanup they are retired (out of the label map, still asked in ownership lookups) and a
    // later initialisation registers them again. The temporary allocators are rebuilt in place.
    DefaultAllocator* m_MainAllocator;
    IphoneNewLabelAllocator* m_NewDeleteAllocator;
    DefaultAllocator* m_GameObjectAllocator;
    DefaultAllocator* m_GfxAllocator;
    DefaultAllocator* m_ProfilerAllocator;
    void* m_TempJobStorage;
    void* m_ThreadTempStorage;
    ThreadsafeLinearAllocator* m_TempJobAllocator;
    BaseAllocator* m_RetiredAllocators[kMaxAllocators];
    int m_NumRetired;

    size_t m_ArenaUsed;
    alignas(kArenaAlignment) unsigned char m_Arena[kArenaSize];
};

// The process's memory manager, built on first use.
MemoryManager& CreateMemoryManager();
namespace MemoryManagerDetail
{
extern std::atomic<MemoryManager*> s_Instance;
}
inline MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = MemoryManagerDetail::s_Instance.load(std::memory_order_acquire);
    return ORVEX_LIKELY(manager != nullptr) ? *manager : CreateMemoryManager();
}
