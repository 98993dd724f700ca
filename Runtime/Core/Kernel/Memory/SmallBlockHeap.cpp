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
} // namespace SmallBlockHeapDetail

SmallBlockHeap::SmallBlockHeap(BaseAllocator& owner, const AllocatorStatistic& otherBytes)
    : m_Owner(owner), m_OtherBytes(otherBytes), m_Slot(-1), m_Identity(owner.GetAllocatorIdentifier()),
      m_CentralLists(), m_CentralCounts(), m_Unused(), m_UnusedEnd(), m_Chunks(nullptr), m_Caches(nullptr)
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
        LowLevelAllocator::Free(chunk->systemBlock, 2 * kChunkBytes);
    }
    while (m_Caches != nullptr)
    {
        ThreadCache* cache = m_Caches;
        m_Caches = cache->next;
        cache->~ThreadCache();
        LowLevelAllocator::Free(cache, sizeof(ThreadCache));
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
            void* memory = LowLevelAllocator::Calloc(1, sizeof(ThreadCache));
            if (memory == nullptr)
                return nullptr;
            cache = new (memory) ThreadCache();
            cache->next = m_Caches;
            m_Caches = cache;
            m_BookKeepingBytes += sizeof(ThreadCache);
        }
        cache->inUse = true;
        cache->peakMark = cache->bytes;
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
    while (cache->counts[sizeClass] > keep)
    {
        void* block = cache->lists[sizeClass];
        cache->lists[sizeClass] = SmallBlockHeapDetail::NextFree(block);
        cache->counts[sizeClass] -= 1;
        SmallBlockHeapDetail::NextFree(block) = m_CentralLists[sizeClass];
        m_CentralLists[sizeClass] = block;
        m_CentralCounts[sizeClass] += 1;
    }
}

// Under m_Mutex: a new chunk for the class, its slots all unused.
bool SmallBlockHeap::AddChunk(size_t sizeClass)
{
    // Twice the chunk size, so that a chunk-aligned chunk fits: the chunk map knows it by its base.
    void* systemBlock = LowLevelAllocator::Malloc(2 * kChunkBytes);
    if (systemBlock == nullptr)
        return false;
    const uintptr_t base = (reinterpret_cast<uintptr_t>(systemBlock) + kChunkBytes - 1) & ~uintptr_t(kChunkBytes - 1);
    Chunk* chunk = reinterpret_cast<Chunk*>(base);
    chunk->heap = this;
    chunk->owner = &m_Owner;
    chunk->slotSize = SmallBlockHeapDetail::ClassSize(sizeClass) + SmallBlockHeapDetail::kSlotHeaderSize;
    chunk->slotDivisor = ~UInt64(0) / chunk->slotSize + 1;
    chunk->sizeClass = sizeClass;
    chunk->slots = reinterpret_cast<char*>(base + ((sizeof(Chunk) + 15) & ~size_t(15)));
    const size_t slotCount = (kChunkBytes - size_t(chunk->slots - reinterpret_cast<char*>(base))) / chunk->slotSize;
    chunk->slotsEnd = chunk->slots + slotCount * chunk->slotSize;
    chunk->systemBlock = systemBlock;
    if (!SmallBlockHeapDetail::SetChunk(base, chunk))
    {
        LowLevelAllocator::Free(systemBlock, 2 * kChunkBytes);
        return false;
    }
    chunk->next = m_Chunks;
    m_Chunks = chunk;
    m_Unused[sizeClass] = chunk->slots;
    m_UnusedEnd[sizeClass] = chunk->slotsEnd;
    m_ReservedBytes += kChunkBytes;
    m_BookKeepingBytes += kChunkBytes - slotCount * SmallBlockHeapDetail::ClassSize(sizeClass);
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
        SmallBlockHeapDetail::NextFree(block) = cache->lists[sizeClass];
        cache->lists[sizeClass] = block;
        ++taken;
    }
    const size_t slotSize = SmallBlockHeapDetail::ClassSize(sizeClass) + SmallBlockHeapDetail::kSlotHeaderSize;
    while (taken <= batch)
    {
        if (m_Unused[sizeClass] == m_UnusedEnd[sizeClass] && (taken != 0 || !AddChunk(sizeClass)))
            break;
        void* block = m_Unused[sizeClass] + SmallBlockHeapDetail::kSlotHeaderSize;
        m_Unused[sizeClass] += slotSize;
        SmallBlockHeapDetail::HeaderOf(block)->mark = SmallBlockHeapDetail::kSlotFree;
        SmallBlockHeapDetail::NextFree(block) = cache->lists[sizeClass];
        cache->lists[sizeClass] = block;
        ++taken;
    }
    if (taken == 0)
        return nullptr;
    void* block = cache->lists[sizeClass];
    cache->lists[sizeClass] = SmallBlockHeapDetail::NextFree(block);
    cache->counts[sizeClass] = UInt32(taken - 1);
    return block;
}

void SmallBlockHeap::CountGrowth(ThreadCache* cache)
{
    ScopedMutexLock lock(m_Mutex);
    RaisePeakLocked();
    cache->peakMark = cache->bytes + SmallBlockHeapDetail::kPeakStep;
}

void* SmallBlockHeap::Allocate(size_t size)
{
    ThreadCache* cache = GetThreadCache();
    if (ORVEX_UNLIKELY(cache == nullptr) && (cache = CreateThreadCache()) == nullptr)
        return nullptr;
    const size_t sizeClass = SmallBlockHeapDetail::ClassOf(size);
    void* block = cache->lists[sizeClass];
    if (ORVEX_LIKELY(block != nullptr))
    {
        cache->lists[sizeClass] = SmallBlockHeapDetail::NextFree(block);
        cache->counts[sizeClass] -= 1;
    }
    else if ((block = Refill(cache, sizeClass)) == nullptr)
        return nullptr;
    SmallBlockHeapDetail::SlotHeader* header = SmallBlockHeapDetail::HeaderOf(block);
    header->size = size;
    header->mark = SmallBlockHeapDetail::kSlotLive;
    cache->bytes += size;
    cache->blocks += 1;
    if (ORVEX_UNLIKELY(ptrdiff_t(cache->bytes - cache->peakMark) > 0))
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
        // Without a cache of its own the thread gives the slot straight back, counted nowhere:
        // the heap's sums then stay too high by this block, which is the lesser harm.
        ScopedMutexLock lock(m_Mutex);
        SmallBlockHeapDetail::NextFree(block) = m_CentralLists[sizeClass];
        m_CentralLists[sizeClass] = block;
        m_CentralCounts[sizeClass] += 1;
        return true;
    }
    cache->bytes -= header->size;
    cache->blocks -= 1;
    SmallBlockHeapDetail::NextFree(block) = cache->lists[sizeClass];
    cache->lists[sizeClass] = block;
    if (ORVEX_UNLIKELY(++cache->counts[sizeClass] > 2 * SmallBlockHeapDetail::BatchOf(sizeClass)))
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
    cache->bytes += size - header->size;
    header->size = size;
    if (ptrdiff_t(cache->bytes - cache->peakMark) > 0)
        CountGrowth(cache);
    return true;
}

BaseAllocator* SmallBlockHeap::FindOwner(const void* pointer)
{
    const Chunk* chunk = SmallBlockHeapDetail::LookupChunk(pointer);
    return chunk != nullptr ? chunk->owner : nullptr;
}

size_t SmallBlockHeap::SumOverThreads(AllocatorStatistic ThreadCache::*statistic)
{
    ScopedMutexLock lock(m_Mutex);
    size_t sum = 0;
    for (ThreadCache* cache = m_Caches; cache != nullptr; cache = cache->next)
        sum += cache->*statistic;
    return sum;
}

size_t SmallBlockHeap::GetAllocatedBytes()
{
    return SumOverThreads(&ThreadCache::bytes);
}

size_t SmallBlockHeap::GetAllocationCount()
{
    return SumOverThreads(&ThreadCache::blocks);
}

void SmallBlockHeap::RaisePeakLocked()
{
    const size_t total = m_OtherBytes + SumOverThreads(&ThreadCache::bytes);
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
