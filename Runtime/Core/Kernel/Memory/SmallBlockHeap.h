#pragma once
// The general allocator's small blocks (up to 32 KB, alignment up to 16), served without a lock.
//
// Blocks are slots of 44 size classes (16-byte steps up to 256 bytes, then four per power of two)
// carved from 256 KB chunks that each hold one class. A heap's first 2 MB of chunks are system blocks
// of their own; its later chunks are carved from 2 MB regions on huge pages (where the system has
// them), so that a heap of many blocks, walked block by block, needs few address translations and
// the first chunks of a small heap cost no more than they use. Every thread keeps its own lists of free
// slots per class, so allocating and freeing is a few loads and stores; threads exchange slots
// with the heap's central lists in batches under its mutex, and a thread's slots go back to the
// central lists when the thread ends. Chunks go back to the system only with the heap.
//
// Each slot starts with a 16-byte header (the requested size and a live or free mark), so a
// block freed twice or a pointer into a block is recognised; a process-wide chunk map finds the
// chunk (and the heap) of any address in two loads.
//
// Statistics: every thread counts its own bytes (another thread reads them relaxed), and the sums
// are taken when they are read; the live blocks are the slots ever carved from the chunks less the
// free ones (in the central lists and the threads' lists), counted when read, so that an
// allocation and a free keep one statistic between them. The peak is raised whenever a thread's
// bytes grew by 64 KB since it last raised it, and whenever it is read, so it is exact for a
// single thread and lower than the true peak by at most 64 KB per thread otherwise.

#include "Runtime/Core/Kernel/Memory/BaseAllocator.h"
#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

class SmallBlockHeap
{
public:
    enum : size_t
    {
        kMaxSize = 32768,
        kMaxAlignment = 16,
        kClassCount = 44,
        kChunkBytes = 256 * 1024,
        kRegionBytes = 2 * 1024 * 1024,
        // Chunks of their own a heap takes before it carves regions.
        kOwnChunkBytes = kRegionBytes,
    };

    // owner is what FindOwner answers for the heap's blocks; otherBytes are the owner's bytes in
    // use outside the heap, counted in the peak.
    SmallBlockHeap(BaseAllocator& owner, const AllocatorStatistic& otherBytes);
    ~SmallBlockHeap();
    SmallBlockHeap(const SmallBlockHeap&) = delete;
    SmallBlockHeap& operator=(const SmallBlockHeap&) = delete;

    // Whether the heap serves a request. It does not while the low-level allocator's test hooks
    // are set on the calling thread, so that tests can make requests fail.
    bool Serves(size_t size, size_t alignment) const;

    // Null when no chunk could be had from the system.
    void* Allocate(size_t size);
    // True when block is a live block of this heap, which is then freed.
    bool TryDeallocate(void* block);

    // The common cases of Allocate and TryDeallocate, for the labelled allocation functions: the
    // calling thread's own cache alone, no lock, no call beyond this one. They give up (null,
    // false) whenever that cache cannot serve the call (none yet, empty, full, test hooks set),
    // and the caller takes the full path, which also reports a pointer that is not a live block.
    void* AllocateFromThreadCache(size_t size);
    // Any heap's live block, into the calling thread's cache of that heap.
    static bool FreeToThreadCache(void* block);
    // Whether the heap serves requests at all (it has a place in the threads' cache tables).
    bool HasThreadCaches() const { return m_Slot >= 0; }
    bool IsLiveBlock(const void* pointer) const;
    // Whether the pointer lies in one of the heap's chunks (a live block or not).
    bool Covers(const void* pointer) const;
    // The requested size of a live block.
    static size_t GetSize(const void* block);
    // Takes the new size when it falls in the block's own class; false otherwise.
    bool ResizeInPlace(void* block, size_t size);

    // The allocator (owner) whose heap has a chunk at this address; null for any other address.
    static BaseAllocator* FindOwner(const void* pointer);

    size_t GetAllocatedBytes();
    size_t GetAllocationCount();
    size_t GetPeakBytes();
    size_t GetReservedBytes() const { return m_ReservedBytes; }
    size_t GetBookKeepingBytes() const { return m_BookKeepingBytes; }
    // Raises the peak to the bytes in use now (the heap's and the owner's others).
    void RaisePeak();

    // Returns the calling thread's free slots to the central lists.
    void ThreadCleanup();

    struct Chunk;
    struct ThreadCache;
    struct Region;

private:
    ThreadCache* GetThreadCache();
    ThreadCache* CreateThreadCache();
    void ReleaseThreadCache(ThreadCache* cache);
    static void ReleaseThreadCacheAtExit(void* heap, ThreadCache* cache);
    void* Refill(ThreadCache* cache, size_t sizeClass);
    void Flush(ThreadCache* cache, size_t sizeClass, UInt32 keep);
    bool AddChunk(size_t sizeClass);
    // Where the next chunk goes (chunk-aligned), with the system block to free with it (null for a
    // chunk of a region); 0 when the system has no room.
    uintptr_t TakeChunkMemory(void*& systemBlock);
    bool AddRegion();
    void RaisePeakLocked();
    size_t SumOfThreadBytes();
    void CountGrowth(ThreadCache* cache);

    BaseAllocator& m_Owner;
    const AllocatorStatistic& m_OtherBytes;
    int m_Slot;        // this heap's entry in every thread's cache table; -1: no thread caches
    UInt32 m_Identity; // the owner's identifier, which tells a thread's cache entry is this heap's

    Mutex m_Mutex; // central lists, chunks, the cache list and the peak
    void* m_CentralLists[kClassCount];
    UInt32 m_CentralCounts[kClassCount];
    // Slots never handed out yet, at the end of each class's newest chunk.
    char* m_Unused[kClassCount];
    char* m_UnusedEnd[kClassCount];
    // Slots of each class ever handed out of a chunk: those not in a free list (the central one or
    // a thread's) are the live blocks.
    size_t m_CarvedSlots[kClassCount];
    Chunk* m_Chunks;
    // The regions chunks are carved from, and what is left of the newest one.
    Region* m_Regions;
    char* m_RegionNext;
    char* m_RegionEnd;
    ThreadCache* m_Caches;
    AllocatorStatistic m_Peak;
    AllocatorStatistic m_ReservedBytes;
    AllocatorStatistic m_BookKeepingBytes;
};

// ---- internals, here for the inline fast paths below

struct SmallBlockHeap::Chunk
{
    SmallBlockHeap* heap;
    BaseAllocator* owner;
    // The heap's slot and identity (its thread caches' entry) and the slots a thread cache keeps of
    // the class at most, copied here so that a free reads the chunk alone.
    int slot;
    UInt32 identity;
    UInt32 cacheLimit;
    UInt64 slotDivisor;      // tells slot starts with one multiplication (see IsSlotStart)
    UInt64 slotDivisorLimit; // slotDivisor - 1
    // The first slot's block (past its header) and the bytes from there to the last slot's end
    // minus one header: a block of the chunk lies at an offset below this from the first one.
    uintptr_t firstBlock;
    uintptr_t blockSpan;
    size_t slotSize;
    size_t sizeClass;
    char* slots;
    char* slotsEnd;
    void* systemBlock; // null for a chunk of a region
    Chunk* next;
};

struct SmallBlockHeap::Region
{
    void* memory;
    Region* next;
};

// On cache lines of its own: the lists and counters one thread writes at every allocation and free
// share no line with another thread's.
struct alignas(64) SmallBlockHeap::ThreadCache
{
    // Per class the free slots and their count (the heap counts its live blocks from the counts,
    // see GetAllocationCount), side by side: an allocation and a free find both in one place.
    struct ClassList
    {
        void* head;
        AllocatorStatistic count;
    };
    ClassList classes[kClassCount];
    // The thread's bytes in use are its mark less its room: the mark is the bytes in use when the
    // thread last raised the heap's peak, plus kPeakStep; the room, what it may take before it raises
    // the peak again (an allocation that would take it below zero does). One counter changes with
    // each allocation and free. Written by the owning thread only, the mark under the heap's lock
    // (where the sums read both); a thread that frees other threads' blocks goes below zero bytes.
    AllocatorStatistic room;
    AllocatorStatistic peakMark;
    size_t Bytes() const { return peakMark - room; }
    ThreadCache* next;
    void* memory; // the system block the cache was placed in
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
    if (ORVEX_LIKELY(size <= 256))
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
            batch[sizeClass] =
                UInt32(std::clamp<size_t>(kBatchBytes / (ClassSize(sizeClass) + kSlotHeaderSize), 1, 32));
    }
};
inline constexpr BatchTable kBatches;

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
extern std::atomic<ChunkMapLeaf*> s_ChunkMap[size_t(1) << (kAddressBits - kChunkShift - kLeafBits)];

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

inline bool IsSlotStart(const SmallBlockHeap::Chunk* chunk, const void* pointer)
{
    // offset % slotSize == 0 for a 32-bit offset, without a division.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(pointer) - chunk->firstBlock;
    if (offset >= chunk->blockSpan)
        return false;
    return UInt64(UInt32(offset)) * chunk->slotDivisor <= chunk->slotDivisorLimit;
}

// Every thread's cache of each heap, by the heap's slot; the identity tells whether the entry
// belongs to the heap that has the slot now.
const int kMaxHeaps = 16;
struct CacheEntry
{
    SmallBlockHeap::ThreadCache* cache;
    UInt32 identity;
};
extern thread_local constinit CacheEntry t_Caches[kMaxHeaps];
} // namespace SmallBlockHeapDetail

inline void* SmallBlockHeap::AllocateFromThreadCache(size_t size)
{
    const SmallBlockHeapDetail::CacheEntry& entry = SmallBlockHeapDetail::t_Caches[m_Slot];
    if (ORVEX_UNLIKELY(entry.identity != m_Identity) || LowLevelAllocator::HasHooksForCurrentThread())
        return nullptr;
    ThreadCache* cache = entry.cache;
    const size_t sizeClass = SmallBlockHeapDetail::ClassOf(size);
    void* block = cache->classes[sizeClass].head;
    // Raising the peak takes the heap's lock: left to Allocate, like an empty list.
    const size_t room = cache->room - size;
    if (ORVEX_UNLIKELY(block == nullptr) || ORVEX_UNLIKELY(ptrdiff_t(room) < 0))
        return nullptr;
    cache->classes[sizeClass].head = SmallBlockHeapDetail::NextFree(block);
    cache->classes[sizeClass].count -= 1;
    SmallBlockHeapDetail::SlotHeader* header = SmallBlockHeapDetail::HeaderOf(block);
    header->size = size;
    header->mark = SmallBlockHeapDetail::kSlotLive;
    cache->room = room;
    return block;
}

inline bool SmallBlockHeap::FreeToThreadCache(void* block)
{
    const Chunk* chunk = SmallBlockHeapDetail::LookupChunk(block);
    if (chunk == nullptr || !SmallBlockHeapDetail::IsSlotStart(chunk, block))
        return false;
    const SmallBlockHeapDetail::CacheEntry entry = SmallBlockHeapDetail::t_Caches[chunk->slot];
    SmallBlockHeapDetail::SlotHeader* header = SmallBlockHeapDetail::HeaderOf(block);
    if (ORVEX_UNLIKELY(entry.identity != chunk->identity) || header->mark != SmallBlockHeapDetail::kSlotLive)
        return false;
    ThreadCache* cache = entry.cache;
    const size_t sizeClass = chunk->sizeClass;
    const size_t count = cache->classes[sizeClass].count;
    if (ORVEX_UNLIKELY(count >= chunk->cacheLimit))
        return false; // the full path hands a batch to the central list
    header->mark = SmallBlockHeapDetail::kSlotFree;
    cache->room += header->size;
    SmallBlockHeapDetail::NextFree(block) = cache->classes[sizeClass].head;
    cache->classes[sizeClass].head = block;
    cache->classes[sizeClass].count = count + 1;
    return true;
}
