/*
 * Serves labelled requests from the allocator registered for the label. Until the main thread
 * calls ThreadInitialize, and again after its ThreadCleanup, allocations come from the fallback
 * heap instead. Frees and reallocations try the label's allocator first and then search for the
 * owner by address, so most blocks may be released under another label or after shutdown. The
 * allocators are built in the manager's own static arena and therefore need no heap to exist.
 */
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace
{
const size_t kMainThreadStackSize = 1024 * 1024;
const size_t kThreadStackSize = 64 * 1024;
const size_t kFallbackPoolSize = 1024 * 1024;
const size_t kTempJobBlockSize = 256 * 1024;
const int kTempJobMaxBlocks = 64;
// Requests this close to the top of the address space are refused before any arithmetic wraps.
const size_t kOverflowHeadroom = 65537;
const size_t kOutOfMemoryReportReserve = 30720;
const UInt32 kOutOfMemoryReportMode = kError | kFatal | 0x8000;

const MemoryLabel kNewDeleteLabels[] = {kMemNewDelete};
const MemoryLabel kTempJobLabels[] = {kMemTempJobAlloc};
const MemoryLabel kGameObjectLabels[] = {kMemBaseObject};
const MemoryLabel kGfxLabels[] = {kMemDynamicGeometry, kMemVertexData,      kMemImmediateGeometry,
                                  kMemGeometry,        kMemBatchedGeometry, kMemTexture};
const MemoryLabel kProfilerLabels[] = {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString};
const MemoryLabel kTempThreadLabels[] = {kMemTempAlloc};

// Kept per thread, so that one thread's report does not suppress another's; the handler below is
// shared by all threads.
thread_local bool t_ReportingOutOfMemory = false;
std::atomic<MemoryManager::OutOfMemoryHandler*> s_OutOfMemoryHandler{nullptr};

// Guards the label tables, which have entries only for 0 to kMemLabelCount - 1.
inline bool IsBuiltInLabel(MemoryLabel label)
{
    return label >= 0 && label < kMemLabelCount;
}
} // namespace

MemoryManager::MemoryManager()
    : m_Allocators(), m_NumAllocators(0), m_Initialized(false), m_Active(false), m_ThreadTempAllocator(nullptr),
      m_FallbackAllocator(nullptr), m_LabelAllocators(), m_LabelSmallHeaps(), m_MainAllocator(nullptr),
      m_NewDeleteAllocator(nullptr), m_GameObjectAllocator(nullptr), m_GfxAllocator(nullptr),
      m_ProfilerAllocator(nullptr), m_TempJobStorage(nullptr), m_ThreadTempStorage(nullptr),
      m_TempJobAllocator(nullptr), m_RetiredAllocators(), m_NumRetired(0), m_ArenaUsed(0)
{
    // The fallback heap is the only allocator built here, and all labels point to it until
    // InitializeDefaultAllocators fills the table again.
    m_FallbackAllocator = NewInArena<FallbackAllocator>(kFallbackPoolSize, 0, true, "ALLOC_FALLBACK");
    std::fill(m_LabelAllocators, m_LabelAllocators + kMemLabelCount, m_FallbackAllocator);
}

// The instance from CreateMemoryManager never gets here. The temporary allocators are null after
// the main thread's ThreadCleanup, so they are not destroyed twice.
MemoryManager::~MemoryManager()
{
    if (m_ThreadTempAllocator != nullptr)
        m_ThreadTempAllocator->~ThreadTempAllocator();
    if (m_TempJobAllocator != nullptr)
        m_TempJobAllocator->~ThreadsafeLinearAllocator();
    for (DefaultAllocator* allocator : {m_MainAllocator, m_GameObjectAllocator, m_GfxAllocator, m_ProfilerAllocator})
        if (allocator != nullptr)
            allocator->~DefaultAllocator();
    if (m_NewDeleteAllocator != nullptr)
        m_NewDeleteAllocator->~IphoneNewLabelAllocator();
    m_FallbackAllocator->~FallbackAllocator();
}

void* MemoryManager::CarveArena(size_t size)
{
    // Rounding up keeps m_ArenaUsed a multiple of the alignment, so the next piece starts aligned
    // too. With an alignment of 16, a size of 40 would take (40 + 15) & ~15 = 48 bytes.
    size = (size + kArenaAlignment - 1) & ~size_t(kArenaAlignment - 1);
    // Comparing with the space left, not with a sum, keeps the test from wrapping. Arena memory is
    // never given back, so a caller must not carve on every initialisation.
    if (size > kArenaSize - m_ArenaUsed)
    {
        MemoryPrintConsole("The memory manager's static arena is exhausted.\n");
        std::abort();
    }
    void* memory = m_Arena + m_ArenaUsed;
    m_ArenaUsed += size;
    return memory;
}

template<class T, class... Args>
T* MemoryManager::NewInArena(Args&&... args)
{
    static_assert(alignof(T) <= kArenaAlignment, "arena alignment");
    return new (CarveArena(sizeof(T))) T(std::forward<Args>(args)...);
}

BaseAllocator* MemoryManager::GetFallbackAllocator()
{
    return m_FallbackAllocator;
}

// Null for a custom or negative label; Allocate treats that as a failed request, and Deallocate
// goes on to the owner search.
BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label)
{
    return IsBuiltInLabel(label) ? m_LabelAllocators[label] : nullptr;
}

// The order of registration is also the order in which FindOwningAllocator searches. Both label
// tables are written together so that the small-block shortcut and the full path use the same
// allocator.
void MemoryManager::RegisterAllocator(BaseAllocator* allocator, const MemoryLabel* labels, size_t labelCount)
{
    m_Allocators[m_NumAllocators++] = allocator;
    for (size_t i = 0; i < labelCount; ++i)
    {
        m_LabelAllocators[labels[i]] = allocator;
        m_LabelSmallHeaps[labels[i]] = allocator->GetSmallBlockHeap();
    }
}

void MemoryManager::InitializeDefaultAllocators()
{
    // Runs once. A later initialisation takes the same heap allocators again, so blocks from
    // before the shutdown keep their owner.
    if (m_MainAllocator == nullptr)
    {
        m_MainAllocator = NewInArena<DefaultAllocator>("ALLOC_DEFAULT");
        // Only raw storage is carved for the two temporary allocators, since they are destroyed at
        // cleanup and built again in the same place.
        m_TempJobStorage = CarveArena(sizeof(ThreadsafeLinearAllocator));
        m_NewDeleteAllocator = NewInArena<IphoneNewLabelAllocator>();
        m_GameObjectAllocator = NewInArena<DefaultAllocator>("ALLOC_GAMEOBJECT");
        m_GfxAllocator = NewInArena<DefaultAllocator>("ALLOC_GFX");
        m_ProfilerAllocator = NewInArena<DefaultAllocator>("ALLOC_PROFILER");
        m_ThreadTempStorage = CarveArena(sizeof(ThreadTempAllocator));
    }
    // The retired allocators are registered again below and would otherwise be listed twice.
    m_NumRetired = 0;

    RegisterAllocator(m_MainAllocator, nullptr, 0);
    // The main allocator becomes the default for all labels. This must come before the
    // registrations below, which overwrite the entries of their own labels.
    std::fill(m_LabelAllocators, m_LabelAllocators + kMemLabelCount, m_MainAllocator);
    std::fill(m_LabelSmallHeaps, m_LabelSmallHeaps + kMemLabelCount, m_MainAllocator->GetSmallBlockHeap());
    m_TempJobAllocator =
        new (m_TempJobStorage) ThreadsafeLinearAllocator(kTempJobBlockSize, kTempJobMaxBlocks, "ALLOC_TEMP_JOB", *this);
    RegisterAllocator(m_TempJobAllocator, kTempJobLabels, ORVEX_ARRAY_SIZE(kTempJobLabels));
    RegisterAllocator(m_NewDeleteAllocator, kNewDeleteLabels, ORVEX_ARRAY_SIZE(kNewDeleteLabels));
    RegisterAllocator(m_GameObjectAllocator, kGameObjectLabels, ORVEX_ARRAY_SIZE(kGameObjectLabels));
    RegisterAllocator(m_GfxAllocator, kGfxLabels, ORVEX_ARRAY_SIZE(kGfxLabels));
    RegisterAllocator(m_ProfilerAllocator, kProfilerLabels, ORVEX_ARRAY_SIZE(kProfilerLabels));
}

void MemoryManager::InitializeAllocators()
{
    InitializeDefaultAllocators();
    m_ThreadTempAllocator = new (m_ThreadTempStorage) ThreadTempAllocator("ALLOC_TEMP_THREAD", *this);
    RegisterAllocator(m_ThreadTempAllocator, kTempThreadLabels, ORVEX_ARRAY_SIZE(kTempThreadLabels));
    m_Initialized = true;
    // Set last: until then Allocate uses the fallback heap, so nothing reaches a half-filled
    // table.
    m_Active = true;
}

void MemoryManager::ThreadInitialize(size_t stackSize)
{
    const bool mainThread = CurrentThreadIsMainThread();
    // Only the main thread builds the allocators. Another thread that comes earlier returns below
    // without a temporary stack.
    if (!m_Initialized && mainThread)
        InitializeAllocators();
    // m_Active is tested first because the temporary allocator is null while the manager is
    // inactive. A second call on the same thread does nothing.
    if (!m_Active || m_ThreadTempAllocator->IsAssigned())
        return;

    if (stackSize == 0)
        stackSize = mainThread ? kMainThreadStackSize : kThreadStackSize;
    // The main thread's stack overflows into the job allocator, other threads' stacks into
    // TempOverflow, which no label list names and so belongs to the main allocator.
    const MemoryLabel overflowLabel = mainThread ? kMemTempJobAlloc : kMemTempOverflow;
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    // The thread then runs without a stack, and its TempAlloc requests are served as TempOverflow.
    if (memory == nullptr)
        return;
    m_ThreadTempAllocator->ThreadInitialize(new (memory)
                                                StackAllocator(stackSize, overflowLabel, "ALLOC_TEMP_THREAD", *this));
}

void MemoryManager::ThreadCleanup()
{
    // Each allocator drops its state for the calling thread. For threads other than the main one
    // that is the whole cleanup.
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!CurrentThreadIsMainThread() || !m_Active)
        return;

    // The temporary allocators are destroyed; the heap allocators retire (see the header).
    BaseAllocator* threadTemp = m_ThreadTempAllocator;
    m_ThreadTempAllocator = nullptr;
    std::fill(m_LabelSmallHeaps, m_LabelSmallHeaps + kMemLabelCount, nullptr);
    // Cleared before the destructors run, so a free made during them is resolved by owner and not
    // through the label tables.
    m_Active = false;
    m_Initialized = false;
    // Goes backwards so that the thread stacks, registered last, are destroyed before the job
    // allocator that the main thread's stack overflows into.
    for (int i = m_NumAllocators - 1; i >= 0; --i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator == m_TempJobAllocator || allocator == threadTemp)
            allocator->~BaseAllocator();
        else
            m_RetiredAllocators[m_NumRetired++] = allocator;
        // A null entry makes the owner search skip an allocator that has just been destroyed or
        // retired.
        m_Allocators[i] = nullptr;
    }
    m_TempJobAllocator = nullptr;
    m_NumAllocators = 0;
    std::fill(m_LabelAllocators, m_LabelAllocators + kMemLabelCount, m_FallbackAllocator);
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadFrameMaintenance()
{
    // Null before initialisation and after the main thread's cleanup.
    if (m_ThreadTempAllocator != nullptr)
        m_ThreadTempAllocator->FrameMaintenance(false);
}

void MemoryManager::SetTempAllocatorBlockSize(size_t size)
{
    if (m_ThreadTempAllocator == nullptr)
        return;
    // Changes the calling thread's stack only; a thread without one is left as it is.
    if (StackAllocator* stack = m_ThreadTempAllocator->GetCurrentThreadAllocator())
        stack->SetBlockSize(size);
}

// A caller that accepts null gets a warning in the log; for others the entry is a fatal error.
void MemoryManager::LogSizeOverflow(int options)
{
    const bool quiet = (options & kAllocateOptionReturnNullIfOutOfMemory) != 0;
    MemoryLogMessage("Overflow in memory allocator.", quiet ? UInt32(kScriptingWarning) : UInt32(kError | kFatal));
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    // A request for nothing still gets a block of its own, so null keeps meaning failure.
    if (size == 0)
        size = 1;
    const size_t effectiveAlignment = GetEffectiveAlignment(alignment);
    // The limit is subtracted from SIZE_MAX so that the test itself cannot wrap. With an effective
    // alignment of 16, sizes above SIZE_MAX - 15 - 65537 are refused.
    if (size > SIZE_MAX - (effectiveAlignment - 1) - kOverflowHeadroom)
    {
        LogSizeOverflow(options);
        return nullptr;
    }
    // A failure of the fallback heap is returned without an out-of-memory report.
    if (!m_Active)
        return m_FallbackAllocator->Allocate(size, effectiveAlignment);

    void* block;
    if (label == kMemTempAlloc)
    {
        // A thread without a temporary stack, or a stack whose overflow failed, takes TempOverflow.
        block = m_ThreadTempAllocator->Allocate(size, effectiveAlignment);
        // Recurses once at most, because the label is no longer TempAlloc. The inner call reports
        // its own failure, so the code below does not report it again.
        if (block == nullptr)
            return Allocate(size, alignment, kMemTempOverflow, options, file, line);
    }
    else
    {
        BaseAllocator* allocator = GetAllocator(label);
        // A custom label has no allocator and fails here like an exhausted heap.
        block = allocator != nullptr ? allocator->Allocate(size, effectiveAlignment) : nullptr;
    }
    if (block == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
        ReportOutOfMemory(size, effectiveAlignment, label, line, file);
    return block;
}

void MemoryManager::Deallocate(void* pointer, MemoryLabel label)
{
    if (pointer == nullptr)
        return;
    // Labels mean nothing while the manager is inactive; the owner may be the fallback heap or a
    // retired allocator.
    if (!m_Active)
    {
        FreeFromOwningAllocator(pointer);
        return;
    }
    if (label == kMemTempAlloc)
    {
        // A block that is not on this thread's stack may have been served as TempOverflow, so it
        // goes on under that label.
        if (m_ThreadTempAllocator->TryDeallocate(pointer))
            return;
        label = kMemTempOverflow;
    }
    if (label == kMemTempJobAlloc)
    {
        // No ownership test and no search: a pointer freed under TempJobAlloc must come from the
        // job allocator.
        m_LabelAllocators[label]->Deallocate(pointer);
        return;
    }
    // The block may come from another label or from the fallback heap before initialisation.
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr || !allocator->TryDeallocate(pointer))
        FreeFromOwningAllocator(pointer);
}

void* MemoryManager::Reallocate(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options,
                                const char* file, int line)
{
    if (pointer == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(pointer, label);
        return nullptr;
    }
    const size_t effectiveAlignment = GetEffectiveAlignment(alignment);
    if (size > SIZE_MAX - (effectiveAlignment - 1) - kOverflowHeadroom)
    {
        LogSizeOverflow(options);
        // The old block is untouched and still belongs to the caller.
        return nullptr;
    }
    if (!m_Active)
    {
        // Fallback blocks are resized by their own heap. Others, such as those of retired
        // allocators, move to the fallback heap, because that is where Allocate goes while
        // inactive.
        if (m_FallbackAllocator->Contains(pointer))
            return m_FallbackAllocator->Reallocate(pointer, size, effectiveAlignment);
        return MoveToNewBlock(pointer, size, alignment, label, options, file, line);
    }

    if (label == kMemTempAlloc)
    {
        // A temporary block that had overflowed is not on the stack. It keeps the TempAlloc label,
        // skips the branch below and moves, with the stack tried first for the new block.
        if (!m_ThreadTempAllocator->IsAssigned())
            label = kMemTempOverflow;
        else if (m_ThreadTempAllocator->Contains(pointer))
            return m_ThreadTempAllocator->Reallocate(pointer, size, effectiveAlignment);
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator != nullptr && label != kMemTempAlloc && allocator->Contains(pointer))
    {
        // The temporary labels' failures go back to the caller unreported.
        void* block = allocator->Reallocate(pointer, size, effectiveAlignment);
        // Relies on the order of the labels: those up to kMemTempOverflow count as temporary. On
        // failure null is returned and nothing is moved.
        if (block == nullptr && label > kMemTempOverflow && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0)
            ReportOutOfMemory(size, effectiveAlignment, label, line, file);
        return block;
    }
    return MoveToNewBlock(pointer, size, alignment, label, options, file, line);
}

// Reallocation of a block that the label's allocator does not own: a new block under the label,
// the bytes copied over, the old block freed by its owner.
void* MemoryManager::MoveToNewBlock(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options,
                                    const char* file, int line)
{
    BaseAllocator* owner = FindOwningAllocator(pointer);
    // An address inside a small-block heap that no allocator owns is not a live block, and must
    // not reach the system functions below. While inactive, unowned pointers are refused as well.
    if (owner == nullptr && (!m_Active || SmallBlockHeap::FindOwner(pointer) != nullptr))
    {
        if (BaseAllocator* heapOwner = SmallBlockHeap::FindOwner(pointer))
            heapOwner->Reallocate(pointer, size, alignment); // refused with its error
        return nullptr;
    }
    // Without an owner the block can only be a system block handed in from outside.
    const size_t oldSize = owner != nullptr ? owner->GetPtrSize(pointer) : malloc_usable_size(pointer);
    // Allocated before the old block is freed, so a failure leaves the caller's data intact.
    void* block = Allocate(size, alignment, label, options, file, line);
    if (block == nullptr)
        return nullptr;
    // Copies the smaller size: both 100 to 40 bytes and 40 to 100 bytes copy 40, and the added 60
    // are left unset.
    std::memcpy(block, pointer, std::min(oldSize, size));
    if (owner != nullptr)
        owner->Deallocate(pointer);
    else
        std::free(pointer);
    return block;
}

// Searches the registered allocators, then the fallback heap, the calling thread's stack and the
// retired allocators. IsAssigned skips an allocator that has nothing set up for this thread. Null
// means that none of them holds the address.
BaseAllocator* MemoryManager::FindOwningAllocator(const void* pointer)
{
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator != nullptr && allocator->IsAssigned() && allocator->Contains(pointer))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(pointer))
        return m_FallbackAllocator;
    if (m_ThreadTempAllocator != nullptr && m_ThreadTempAllocator->Contains(pointer))
        return m_ThreadTempAllocator;
    for (int i = 0; i < m_NumRetired; ++i)
        if (m_RetiredAllocators[i]->Contains(pointer))
            return m_RetiredAllocators[i];
    return nullptr;
}

// The order matters: the small-block heaps are asked before the system, so that a block freed
// twice does not reach std::free. An unknown pointer is left alone while the manager is inactive.
void MemoryManager::FreeFromOwningAllocator(void* pointer)
{
    if (BaseAllocator* owner = FindOwningAllocator(pointer))
        owner->Deallocate(pointer);
    else if (BaseAllocator* heapOwner = SmallBlockHeap::FindOwner(pointer))
        heapOwner->Deallocate(pointer); // freed twice, or into a block: refused with its error
    else if (m_Active)
        std::free(pointer); // a system block handed in from outside the engine
}

void MemoryManager::AppendMemoryOverview(TempString& text)
{
    text += "Memory overview\n\n";
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator == nullptr)
            continue;
        // Each line is formatted on the stack and cut at 255 characters; only appending it to the
        // text can allocate.
        char line[256];
        std::snprintf(line, sizeof(line), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                      allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(),
                      allocator->GetReservedMemorySize());
        text += line;
    }
}

void MemoryManager::SetOutOfMemoryHandler(OutOfMemoryHandler* handler)
{
    // One handler serves the whole process, and null removes it.
    s_OutOfMemoryHandler.store(handler);
}

void MemoryManager::ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int line, const char* file)
{
    // Building the report allocates; a failure inside it must not report again.
    if (t_ReportingOutOfMemory)
        return;
    t_ReportingOutOfMemory = true;

    // Built on the stack, so the basic message exists even when no heap memory is left.
    char failure[1024];
    std::snprintf(failure, sizeof(failure),
                  "Could not allocate memory: System out of memory!\n"
                  "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n"
                  "Allocation happend at: Line:%d in %s\n",
                  size, int(alignment), GetMemoryLabelName(label), line, file != nullptr ? file : "");
    // Runs before the report is built. The text lives in this function's buffer, so a handler must
    // copy what it wants to keep.
    if (OutOfMemoryHandler* handler = s_OutOfMemoryHandler.load())
        handler(failure);
    try
    {
        TempString text;
        // Reserving up front makes a lack of memory show before anything is printed, and saves
        // regrowing the text as lines are added.
        text.reserve(kOutOfMemoryReportReserve);
        text += failure;
        AppendMemoryOverview(text);
        MemoryPrintConsole(text.c_str());
        MemoryLogMessage(text.c_str(), kOutOfMemoryReportMode);
    }
    catch (const std::bad_alloc&)
    {
        // Not even the report's text could be had: report the failure without the overview.
        MemoryPrintConsole(failure);
        MemoryLogMessage(failure, kOutOfMemoryReportMode);
    }
    t_ReportingOutOfMemory = false;
}

namespace MemoryManagerDetail
{
// Constant initialisation makes this null before any static constructor runs, so allocations made
// that early can already test it.
constinit std::atomic<MemoryManager*> s_Instance{nullptr};
}

MemoryManager& CreateMemoryManager()
{
    // Built in static storage on first use (static constructors allocate before main) and never
    // destroyed, so that frees during static destruction still find it.
    alignas(MemoryManager) static unsigned char s_Storage[sizeof(MemoryManager)];
    // The language runs this initialiser once even if several threads arrive together. Later calls
    // only store the same pointer again.
    static MemoryManager* const s_Manager = new (s_Storage) MemoryManager();
    MemoryManagerDetail::s_Instance.store(s_Manager, std::memory_order_release);
    return *s_Manager;
}
