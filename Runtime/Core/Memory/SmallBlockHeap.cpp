#include "Runtime/Core/Memory/SmallBlockHeap.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

struct SmallBlockHeap::Chunk
{
    SmallBlockHeap* heap;
    BaseAllocator* owner;
    UInt64 slotDivisor; // tells slot starts with one multiplication (see IsSlotStart)
    size_t slotSize;
    size_t sizeClass;
    char* slots;
    char* slotsEnd;
    void* systemBlock;
    Chunk* next;
};

struct SmallBlockHeap::ThreadCache
{
    void* lists[kClassCount];
    UInt32 counts[kClassCount];
    // Written by the owning thread only; a thread that frees other threads' blocks goes below zero.
    AllocatorStatistic bytes;
    AllocatorStatistic blocks;
    size_t peakMark;
    ThreadCache* next;
    bool inUse;
};

namespace SmallBlockHeapDetail
{
struct SlotHeader
{
    size_t size;
    UInt64 mark;
};
const size_t kSlotHeaderSize = sizeof(SlotHeader);
static_assert(kSlotHeaderSize == 16, "slot header");
const UInt64 kSlotLive = 0x4F52565841424C45ull;
const UInt64 kSlotFree = 0x46524545534C4F54ull;
// A thread raises the peak each time its bytes grew this much.
const size_t kPeakStep = 64 * 1024;
// Bytes a thread moves between its lists and the central lists at once, and keeps at most twice.
const size_t kBatchBytes = 8 * 1024;

constexpr size_t ClassSize(size_t sizeClass)
{
    if (sizeClass < 16)
        return (sizeClass + 1) * 16;
    const size_t group = (sizeClass - 16) / 4;
    const size_t step = (sizeClass - 16) % 4;
    return (size_t(256) << group) + (step + 1) * (size_t(64) << group);
}
static_assert(ClassSize(SmallBlockHeap::kClassCount - 1) == SmallBlockHeap::kMaxSize, "size classes");

inline size_t ClassOf(size_t size)
{
    if (size <= 256)
        return size == 0 ? 0 : (size - 1) >> 4;
    const size_t highest = size_t(63 - __builtin_clzll(size - 1)); // size in (2^highest, 2^(highest+1)]
    return 16 + (highest - 8) * 4 + (((size - 1) >> (highest - 2)) & 3);
}

struct BatchTable
{
    UInt32 batch[SmallBlockHeap::kClassCount];
    constexpr BatchTable() : batch()
    {
        for (size_t sizeClass = 0; sizeClass < SmallBlockHeap::kClassCount; ++sizeClass)
            batch[sizeClass] = UInt32(std::clamp<size_t>(kBatchBytes / (ClassSize(sizeClass) + kSlotHeaderSize), 1, 32));
    }
};
constexpr BatchTable kBatches;

inline UInt32 BatchOf(size_t sizeClass)
{
    return kBatches.batch[sizeClass];
}

inline SlotHeader* HeaderOf(const void* block)
{
    return reinterpret_cast<SlotHeader*>(const_cast<char*>(static_cast<const char*>(block)) - kSlotHeaderSize);
}

inline void*& NextFree(void* block)
{
    return *static_cast<void**>(block);
}

// The chunk of any address: a two-level table over 256 KB granules of the 48-bit address space.
// Leaves are made on demand and kept for the process's life.
const unsigned kChunkShift = 18;
const unsigned kLeafBits = 15;
const unsigned kAddressBits = 48;
typedef std::atomic<SmallBlockHeap::Chunk*> ChunkMapLeaf[size_t(1) << kLeafBits];
constinit std::atomic<ChunkMapLeaf*> s_ChunkMap[size_t(1) << (kAddressBits - kChunkShift - kLeafBits)] = {};

inline SmallBlockHeap::Chunk* LookupChunk(const void* pointer)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if ((address >> kAddressBits) != 0)
        return nullptr;
    const uintptr_t key = address >> kChunkShift;
    ChunkMapLeaf* leaf = s_ChunkMap[key >> kLeafBits].load(std::memory_order_acquire);
    if (leaf == nullptr)
        return nullptr;
    return (*leaf)[key & ((uintptr_t(1) << kLeafBits) - 1)].load(std::memory_order_acquire);
}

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

inline bool IsSlotStart(const SmallBlockHeap::Chunk* chunk, const void* pointer)
{
    // offset % slotSize == 0 for a 32-bit offset, without a division.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(pointer) - kSlotHeaderSize - reinterpret_cast<uintptr_t>(chunk->slots);
    if (offset >= uintptr_t(chunk->slotsEnd - chunk->slots))
        return false;
    return UInt64(UInt32(offset)) * chunk->slotDivisor <= chunk->slotDivisor - 1;
}

// Every thread's cache of each heap, by the heap's slot; the identity tells whether the entry
// belongs to the heap that has the slot now.
const int kMaxHeaps = 16;
struct CacheEntry
{
    SmallBlockHeap::ThreadCache* cache;
    UInt32 identity;
};
thread_local constinit CacheEntry t_Caches[kMaxHeaps] = {};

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
    : m_Owner(owner)
    , m_OtherBytes(otherBytes)
    , m_Slot(-1)
    , m_Identity(owner.GetAllocatorIdentifier())
    , m_CentralLists()
    , m_CentralCounts()
    , m_Unused()
    , m_UnusedEnd()
    , m_Chunks(nullptr)
    , m_Caches(nullptr)
{
    SmallBlockHeapDetail::SlotLock lock;
    for (int slot = 0; slot < SmallBlockHeapDetail::kMaxHeaps; ++slot)
    {
        if (SmallBlockHeapDetail::s_HeapSlots[slot].heap == nullptr)
        {
            SmallBlockHeapDetail::s_HeapSlots[slot] = SmallBlockHeapDetail::HeapSlot{this, m_Identity, &ReleaseThreadCacheAtExit};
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
    return size <= kMaxSize && alignment <= kMaxAlignment && m_Slot >= 0 && !LowLevelAllocator::HasHooksForCurrentThread();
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
            cache = new(memory) ThreadCache();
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
    return chunk != nullptr && chunk->heap == this && SmallBlockHeapDetail::IsSlotStart(chunk, pointer) && SmallBlockHeapDetail::HeaderOf(pointer)->mark == SmallBlockHeapDetail::kSlotLive;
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
