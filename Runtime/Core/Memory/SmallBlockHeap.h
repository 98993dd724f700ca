#pragma once
// The general allocator's small blocks (up to 32 KB, alignment up to 16), served without a lock.
//
// Blocks are slots of 44 size classes (16-byte steps up to 256 bytes, then four per power of two)
// carved from 256 KB chunks that each hold one class. Every thread keeps its own lists of free
// slots per class, so allocating and freeing is a few loads and stores; threads exchange slots
// with the heap's central lists in batches under its mutex, and a thread's slots go back to the
// central lists when the thread ends. Chunks go back to the system only with the heap.
//
// Each slot starts with a 16-byte header (the requested size and a live or free mark), so a
// block freed twice or a pointer into a block is recognised; a process-wide chunk map finds the
// chunk (and the heap) of any address in two loads.
//
// Statistics: every thread counts its own bytes and blocks (another thread reads them relaxed),
// and the sums are taken when they are read. The peak is raised whenever a thread's bytes grew by
// 64 KB since it last raised it, and whenever it is read, so it is exact for a single thread and
// lower than the true peak by at most 64 KB per thread otherwise.

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class SmallBlockHeap
{
public:
    enum : size_t
    {
        kMaxSize = 32768,
        kMaxAlignment = 16,
        kClassCount = 44,
        kChunkBytes = 256 * 1024,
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

private:
    ThreadCache* GetThreadCache();
    ThreadCache* CreateThreadCache();
    void ReleaseThreadCache(ThreadCache* cache);
    static void ReleaseThreadCacheAtExit(void* heap, ThreadCache* cache);
    void* Refill(ThreadCache* cache, size_t sizeClass);
    void Flush(ThreadCache* cache, size_t sizeClass, UInt32 keep);
    bool AddChunk(size_t sizeClass);
    void RaisePeakLocked();
    size_t SumOverThreads(AllocatorStatistic ThreadCache::*statistic);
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
    Chunk* m_Chunks;
    ThreadCache* m_Caches;
    AllocatorStatistic m_Peak;
    AllocatorStatistic m_ReservedBytes;
    AllocatorStatistic m_BookKeepingBytes;
};
