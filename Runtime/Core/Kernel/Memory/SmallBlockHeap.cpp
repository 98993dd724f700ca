#include "Runtime/Core/Kernel/Memory/SmallBlockHeap.h"

#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace SmallBlockHeapDetail
{
constinit std::atomic<ChunkMapLeaf*> s_ChunkMap[size_t(1) << (kAddressBits - kChunkShift - kLeafBits)] = {};
thread_local constinit CacheEntry t_Caches[kMaxHeaps] = {};

bool SetChunk(uintptr_t base, SmallBlockHeap::Chunk* chunk)
{
    const uintptr_t key = base >> kChunkShift;
    std::atomic<ChunkMapLeaf*>& slot = s_ChunkMap[key >> kLeafBits];
    ChunkMapLeaf* leaf = slot.load(std::memory_order_acquire);
    if (leaf == nullptr)
    {
        ChunkMapLeaf* made = static_cast<ChunkMapLeaf*>(SystemAllocator::Calloc(1, sizeof(ChunkMapLeaf)));
        if (made == nullptr)
            return false;
        if (slot.compare_exchange_strong(leaf, made))
            leaf = made;
        else
            SystemAllocator::Free(made, sizeof(ChunkMapLeaf));
    }
    (*leaf)[key & ((uintptr_t(1) << kLeafBits) - 1)].store(chunk, std::memory_order_release);
    return true;
}

struct HeapSlot
{
    SmallBlockHeap* heap;
    UInt32 identity;
    void (*release)(void* heap, SmallBlockHeap::ThreadCache* cache);
};
// Guarded by s_SlotLock (a spin lock: it must work before any constructor ran).
constinit HeapSlot s_HeapSlots[kMaxHeaps] = {};
constinit std::atomic<bool> s_SlotLock{false};

struct SlotLock
{
    SlotLock()
    {
        while (s_SlotLock.exchange(true, std::memory_order_acquire))
        {
        }
    }
    ~SlotLock() { s_SlotLock.store(false, std::memory_order_release); }
};

// Gives a thread's slots back to their heaps when the thread ends without the memory manager's
// per-thread cleanup (threads the engine did not start).
struct ThreadExit
{
    ~ThreadExit()
    {
        for (int slot = 0; slot < kMaxHeaps; ++slot)
        {
            CacheEntry& entry = t_Caches[slot];
            if (entry.cache == nullptr)
                continue;
            SlotLock lock;
            const HeapSlot& owner = s_HeapSlots[slot];
            if (owner.heap != nullptr && owner.identity == entry.identity)
                owner.release(owner.heap, entry.cache);
            entry = CacheEntry{};
        }
    }
};
thread_local ThreadExit t_ThreadExit;

// A thread cache's system block, with room to place the cache on cache lines of its own.
const size_t kThreadCacheBytes = sizeof(SmallBlockHeap::ThreadCache) + alignof(SmallBlockHeap::ThreadCache);
} // namespace SmallBlockHeapDetail

SmallBlockHeap::SmallBlockHeap(BaseAllocator& owner, const AllocatorStatistic& otherBytes)
    : m_Owner(owner), m_OtherBytes(otherBytes), m_Slot(-1), m_Identity(owner.GetAllocatorIdentifier()),
      m_CentralLists(), m_CentralCounts(), m_Unused(), m_UnusedEnd(), m_CarvedSlots(), m_Chunks(nullptr),
      m_Regions(nullptr), m_RegionNext(nullptr), m_RegionEnd(nullptr), m_Caches(nullptr)
{
    SmallBlockHeapDetail::SlotLock lock;
    for (int slot = 0; slot < SmallBlockHeapDetail::kMaxHeaps; ++slot)
    {
        if (SmallBlockHeapDetail::s_HeapSlots[slot].heap == nullptr)
        {
            SmallBlockHeapDetail::s_HeapSlots[slot] =
                SmallBlockHeapDetail::HeapSlot{this, m_Identity, &ReleaseThreadCacheAtExit};
            m_Slot = slot;
            break;
        }
    }
}

SmallBlockHeap::~SmallBlockHeap()
{
    if (m_Slot >= 0)
    {
        SmallBlockHeapDetail::SlotLock lock;
        SmallBlockHeapDetail::s_HeapSlots[m_Slot] = SmallBlockHeapDetail::HeapSlot{};
        SmallBlockHeapDetail::CacheEntry& entry = SmallBlockHeapDetail::t_Caches[m_Slot];
        if (entry.identity == m_Identity)
            entry = SmallBlockHeapDetail::CacheEntry{};
    }
    while (m_Chunks != nullptr)
    {
        Chunk* chunk = m_Chunks;
        m_Chunks = chunk->next;
        SmallBlockHeapDetail::SetChunk(reinterpret_cast<uintptr_t>(chunk), nullptr);
        if (chunk->systemBlock != nullptr)
            LowLevelAllocator::Free(chunk->systemBlock, 2 * kChunkBytes);
    }
    while (m_Regions != nullptr)
    {
        Region* region = m_Regions;
        m_Regions = region->next;
        LowLevelAllocator::UnmapRegion(region->memory, kRegionBytes);
        LowLevelAllocator::Free(region, sizeof(Region));
    }
    while (m_Caches != nullptr)
    {
        ThreadCache* cache = m_Caches;
        m_Caches = cache->next;
        void* memory = cache->memory;
        cache->~ThreadCache();
        LowLevelAllocator::Free(memory, SmallBlockHeapDetail::kThreadCacheBytes);
    }
}

bool SmallBlockHeap::Serves(size_t size, size_t alignment) const
{
    return size <= kMaxSize && alignment <= kMaxAlignment && m_Slot >= 0 &&
           !LowLevelAllocator::HasHooksForCurrentThread();
}

SmallBlockHeap::ThreadCache* SmallBlockHeap::GetThreadCache()
{
    const SmallBlockHeapDetail::CacheEntry& entry = SmallBlockHeapDetail::t_Caches[m_Slot];
    return entry.identity == m_Identity ? entry.cache : nullptr;
}

SmallBlockHeap::ThreadCache* SmallBlockHeap::CreateThreadCache()
{
    if (m_Slot < 0)
        return nullptr;
    ThreadCache* cache = nullptr;
    {
        ScopedMutexLock lock(m_Mutex);
        for (ThreadCache* free = m_Caches; free != nullptr && cache == nullptr; free = free->next)
            if (!free->inUse)
                cache = free;
        if (cache == nullptr)
        {
            void* memory = LowLevelAllocator::Calloc(1, SmallBlockHeapDetail::kThreadCacheBytes);
            if (memory == nullptr)
                return nullptr;
            const uintptr_t start =
                (reinterpret_cast<uintptr_t>(memory) + alignof(ThreadCache) - 1) & ~uintptr_t(alignof(ThreadCache) - 1);
            cache = new (reinterpret_cast<void*>(start)) ThreadCache();
            cache->memory = memory;
            cache->next = m_Caches;
            m_Caches = cache;
            m_BookKeepingBytes += SmallBlockHeapDetail::kThreadCacheBytes;
        }
        cache->inUse = true;
        // The next allocation raises the peak.
        const size_t bytes = cache->Bytes();
        cache->peakMark = bytes;
        cache->room = 0;
    }
    (void)&SmallBlockHeapDetail::t_ThreadExit; // its destructor gives the slots back when the thread ends
    SmallBlockHeapDetail::t_Caches[m_Slot] = SmallBlockHeapDetail::CacheEntry{cache, m_Identity};
    return cache;
}

void SmallBlockHeap::ReleaseThreadCacheAtExit(void* heap, ThreadCache* cache)
{
    static_cast<SmallBlockHeap*>(heap)->ReleaseThreadCache(cache);
}

void SmallBlockHeap::ReleaseThreadCache(ThreadCache* cache)
{
    ScopedMutexLock lock(m_Mutex);
    for (size_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
        Flush(cache, sizeClass, 0);
    cache->inUse = false;
}

void SmallBlockHeap::ThreadCleanup()
{
    if (m_Slot < 0)
        return;
    if (ThreadCache* cache = GetThreadCache())
    {
        ReleaseThreadCache(cache);
        SmallBlockHeapDetail::t_Caches[m_Slot] = SmallBlockHeapDetail::CacheEntry{};
    }
}

// Under m_Mutex: moves the cache's slots of a class beyond `keep` to the central list.
void SmallBlockHeap::Flush(ThreadCache* cache, size_t sizeClass, UInt32 keep)
{
    while (cache->classes[sizeClass].count > keep)
    {
        void* block = cache->classes[sizeClass].head;
        cache->classes[sizeClass].head = SmallBlockHeapDetail::NextFree(block);
        cache->classes[sizeClass].count -= 1;
        SmallBlockHeapDetail::NextFree(block) = m_CentralLists[sizeClass];
        m_CentralLists[sizeClass] = block;
        m_CentralCounts[sizeClass] += 1;
    }
}

// Under m_Mutex: a new chunk for the class, its slots all unused.
bool SmallBlockHeap::AddChunk(size_t sizeClass)
{
    void* systemBlock = nullptr;
    const uintptr_t base = TakeChunkMemory(systemBlock);
    if (base == 0)
        return false;
    Chunk* chunk = reinterpret_cast<Chunk*>(base);
    chunk->heap = this;
    chunk->owner = &m_Owner;
    chunk->slot = m_Slot;
    chunk->identity = m_Identity;
    chunk->cacheLimit = 2 * SmallBlockHeapDetail::BatchOf(sizeClass);
    chunk->slotSize = SmallBlockHeapDetail::ClassSize(sizeClass) + SmallBlockHeapDetail::kSlotHeaderSize;
    chunk->slotDivisor = ~UInt64(0) / chunk->slotSize + 1;
    chunk->sizeClass = sizeClass;
    chunk->slots = reinterpret_cast<char*>(base + ((sizeof(Chunk) + 15) & ~size_t(15)));
    const size_t slotCount = (kChunkBytes - size_t(chunk->slots - reinterpret_cast<char*>(base))) / chunk->slotSize;
    chunk->slotsEnd = chunk->slots + slotCount * chunk->slotSize;
    chunk->slotDivisorLimit = chunk->slotDivisor - 1;
    chunk->firstBlock = reinterpret_cast<uintptr_t>(chunk->slots) + SmallBlockHeapDetail::kSlotHeaderSize;
    chunk->blockSpan = uintptr_t(chunk->slotsEnd - chunk->slots);
    chunk->systemBlock = systemBlock;
    if (!SmallBlockHeapDetail::SetChunk(base, chunk))
    {
        // (A region's chunk stays where it is, for the next try.)
        if (systemBlock != nullptr)
            LowLevelAllocator::Free(systemBlock, 2 * kChunkBytes);
        return false;
    }
    if (systemBlock == nullptr)
        m_RegionNext += kChunkBytes;
    else
        m_ReservedBytes += kChunkBytes;
    chunk->next = m_Chunks;
    m_Chunks = chunk;
    m_Unused[sizeClass] = chunk->slots;
    m_UnusedEnd[sizeClass] = chunk->slotsEnd;
    m_BookKeepingBytes += kChunkBytes - slotCount * SmallBlockHeapDetail::ClassSize(sizeClass);
    return true;
}

// Under m_Mutex.
uintptr_t SmallBlockHeap::TakeChunkMemory(void*& systemBlock)
{
    systemBlock = nullptr;
    if (m_ReservedBytes >= kOwnChunkBytes && (m_RegionNext != m_RegionEnd || AddRegion()))
        return reinterpret_cast<uintptr_t>(m_RegionNext);
    // Twice the chunk size, so that a chunk-aligned chunk fits: the chunk map knows it by its base.
    // (Also when no region could be had: a smaller request may still be met.)
    systemBlock = LowLevelAllocator::Malloc(2 * kChunkBytes);
    if (systemBlock == nullptr)
        return 0;
    return (reinterpret_cast<uintptr_t>(systemBlock) + kChunkBytes - 1) & ~uintptr_t(kChunkBytes - 1);
}

// Under m_Mutex: a new region, every chunk of it unused. The region's bytes count as reserved at
// once: on huge pages, its first touch takes the system's memory for all of it.
bool SmallBlockHeap::AddRegion()
{
    auto* region = static_cast<Region*>(LowLevelAllocator::Malloc(sizeof(Region)));
    if (region == nullptr)
        return false;
    region->memory = LowLevelAllocator::MapRegion(kRegionBytes, kRegionBytes);
    if (region->memory == nullptr)
    {
        LowLevelAllocator::Free(region, sizeof(Region));
        return false;
    }
    region->next = m_Regions;
    m_Regions = region;
    m_RegionNext = static_cast<char*>(region->memory);
    m_RegionEnd = m_RegionNext + kRegionBytes;
    m_ReservedBytes += kRegionBytes;
    return true;
}

// The cache's list of the class is empty: one block for the caller, up to a batch more in the list.
void* SmallBlockHeap::Refill(ThreadCache* cache, size_t sizeClass)
{
    const size_t batch = SmallBlockHeapDetail::BatchOf(sizeClass);
    ScopedMutexLock lock(m_Mutex);
    size_t taken = 0;
    while (taken <= batch && m_CentralLists[sizeClass] != nullptr)
    {
        void* block = m_CentralLists[sizeClass];
        m_CentralLists[sizeClass] = SmallBlockHeapDetail::NextFree(block);
        m_CentralCounts[sizeClass] -= 1;
        SmallBlockHeapDetail::NextFree(block) = cache->classes[sizeClass].head;
        cache->classes[sizeClass].head = block;
        ++taken;
    }
    const size_t slotSize = SmallBlockHeapDetail::ClassSize(sizeClass) + SmallBlockHeapDetail::kSlotHeaderSize;
    while (taken <= batch)
    {
        if (m_Unused[sizeClass] == m_UnusedEnd[sizeClass] && (taken != 0 || !AddChunk(sizeClass)))
            break;
        void* block = m_Unused[sizeClass] + SmallBlockHeapDetail::kSlotHeaderSize;
        m_Unused[sizeClass] += slotSize;
        m_CarvedSlots[sizeClass] += 1;
        SmallBlockHeapDetail::HeaderOf(block)->mark = SmallBlockHeapDetail::kSlotFree;
        SmallBlockHeapDetail::NextFree(block) = cache->classes[sizeClass].head;
        cache->classes[sizeClass].head = block;
        ++taken;
    }
    if (taken == 0)
        return nullptr;
    void* block = cache->classes[sizeClass].head;
    cache->classes[sizeClass].head = SmallBlockHeapDetail::NextFree(block);
    cache->classes[sizeClass].count = UInt32(taken - 1);
    return block;
}

void SmallBlockHeap::CountGrowth(ThreadCache* cache)
{
    ScopedMutexLock lock(m_Mutex);
    RaisePeakLocked();
    const size_t bytes = cache->Bytes();
    cache->peakMark = bytes + SmallBlockHeapDetail::kPeakStep;
    cache->room = SmallBlockHeapDetail::kPeakStep;
}

void* SmallBlockHeap::Allocate(size_t size)
{
    ThreadCache* cache = GetThreadCache();
    if (ORVEX_UNLIKELY(cache == nullptr) && (cache = CreateThreadCache()) == nullptr)
        return nullptr;
    const size_t sizeClass = SmallBlockHeapDetail::ClassOf(size);
    void* block = cache->classes[sizeClass].head;
    if (ORVEX_LIKELY(block != nullptr))
    {
        cache->classes[sizeClass].head = SmallBlockHeapDetail::NextFree(block);
        cache->classes[sizeClass].count -= 1;
    }
    else if ((block = Refill(cache, sizeClass)) == nullptr)
        return nullptr;
    SmallBlockHeapDetail::SlotHeader* header = SmallBlockHeapDetail::HeaderOf(block);
    header->size = size;
    header->mark = SmallBlockHeapDetail::kSlotLive;
    cache->room -= size;
    if (ORVEX_UNLIKELY(ptrdiff_t(size_t(cache->room)) < 0))
        CountGrowth(cache);
    return block;
}

bool SmallBlockHeap::TryDeallocate(void* block)
{
    const Chunk* chunk = SmallBlockHeapDetail::LookupChunk(block);
    if (chunk == nullptr || chunk->heap != this || !SmallBlockHeapDetail::IsSlotStart(chunk, block))
        return false;
    SmallBlockHeapDetail::SlotHeader* header = SmallBlockHeapDetail::HeaderOf(block);
    if (header->mark != SmallBlockHeapDetail::kSlotLive)
        return false;
    header->mark = SmallBlockHeapDetail::kSlotFree;
    const size_t sizeClass = chunk->sizeClass;

    ThreadCache* cache = GetThreadCache();
    if (ORVEX_UNLIKELY(cache == nullptr) && (cache = CreateThreadCache()) == nullptr)
    {
        // Without a cache of its own the thread gives the slot straight back: the heap's bytes in
        // use then stay too high by this block (its count of blocks is right), the lesser harm.
        ScopedMutexLock lock(m_Mutex);
        SmallBlockHeapDetail::NextFree(block) = m_CentralLists[sizeClass];
        m_CentralLists[sizeClass] = block;
        m_CentralCounts[sizeClass] += 1;
        return true;
    }
    cache->room += header->size;
    SmallBlockHeapDetail::NextFree(block) = cache->classes[sizeClass].head;
    cache->classes[sizeClass].head = block;
    cache->classes[sizeClass].count += 1;
    if (ORVEX_UNLIKELY(cache->classes[sizeClass].count > 2 * SmallBlockHeapDetail::BatchOf(sizeClass)))
    {
        ScopedMutexLock lock(m_Mutex);
        Flush(cache, sizeClass, UInt32(SmallBlockHeapDetail::BatchOf(sizeClass)));
    }
    return true;
}

bool SmallBlockHeap::IsLiveBlock(const void* pointer) const
{
    const Chunk* chunk = SmallBlockHeapDetail::LookupChunk(pointer);
    return chunk != nullptr && chunk->heap == this && SmallBlockHeapDetail::IsSlotStart(chunk, pointer) &&
           SmallBlockHeapDetail::HeaderOf(pointer)->mark == SmallBlockHeapDetail::kSlotLive;
}

bool SmallBlockHeap::Covers(const void* pointer) const
{
    const Chunk* chunk = SmallBlockHeapDetail::LookupChunk(pointer);
    return chunk != nullptr && chunk->heap == this;
}

size_t SmallBlockHeap::GetSize(const void* block)
{
    return SmallBlockHeapDetail::HeaderOf(block)->size;
}

bool SmallBlockHeap::ResizeInPlace(void* block, size_t size)
{
    const Chunk* chunk = SmallBlockHeapDetail::LookupChunk(block);
    if (size > kMaxSize || SmallBlockHeapDetail::ClassOf(size) != chunk->sizeClass)
        return false;
    ThreadCache* cache = GetThreadCache();
    if (cache == nullptr && (cache = CreateThreadCache()) == nullptr)
        return false;
    SmallBlockHeapDetail::SlotHeader* header = SmallBlockHeapDetail::HeaderOf(block);
    cache->room += header->size - size;
    header->size = size;
    if (ptrdiff_t(size_t(cache->room)) < 0)
        CountGrowth(cache);
    return true;
}

BaseAllocator* SmallBlockHeap::FindOwner(const void* pointer)
{
    const Chunk* chunk = SmallBlockHeapDetail::LookupChunk(pointer);
    return chunk != nullptr ? chunk->owner : nullptr;
}

size_t SmallBlockHeap::SumOfThreadBytes()
{
    ScopedMutexLock lock(m_Mutex);
    size_t sum = 0;
    for (ThreadCache* cache = m_Caches; cache != nullptr; cache = cache->next)
        sum += cache->Bytes();
    return sum;
}

size_t SmallBlockHeap::GetAllocatedBytes()
{
    return SumOfThreadBytes();
}

size_t SmallBlockHeap::GetAllocationCount()
{
    // The slots handed out of the chunks that no free list holds.
    ScopedMutexLock lock(m_Mutex);
    size_t live = 0;
    for (size_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
        live += m_CarvedSlots[sizeClass] - m_CentralCounts[sizeClass];
    for (ThreadCache* cache = m_Caches; cache != nullptr; cache = cache->next)
        for (size_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
            live -= cache->classes[sizeClass].count;
    return live;
}

void SmallBlockHeap::RaisePeakLocked()
{
    const size_t total = m_OtherBytes + SumOfThreadBytes();
    if (ptrdiff_t(total) > 0 && total > m_Peak)
        m_Peak = total;
}

void SmallBlockHeap::RaisePeak()
{
    ScopedMutexLock lock(m_Mutex);
    RaisePeakLocked();
}

size_t SmallBlockHeap::GetPeakBytes()
{
    ScopedMutexLock lock(m_Mutex);
    RaisePeakLocked();
    return m_Peak;
}
