#pragma once
// Fixed-size blocks for code that makes many objects of one kind: blocks come from large chunks
// through a free list threaded through the free blocks. Allocation and release move one pointer;
// chunks go back to the system only when the pool is destroyed. A pool takes no lock: it belongs
// to one owner, who guards it where it is shared.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class PoolAllocator
{
public:
    // The block size is raised to hold the free-list link (a pointer); the chunk size is rounded
    // up to a multiple of 4096 bytes. The flag and the name only identify the pool to its creator.
    PoolAllocator(bool flag, const char* name, size_t blockSize, size_t chunkBytes, MemoryLabel label,
                  size_t alignment = 16);
    // Frees every chunk: blocks still in use become invalid.
    ~PoolAllocator();
    PoolAllocator(const PoolAllocator&) = delete;
    PoolAllocator& operator=(const PoolAllocator&) = delete;

    // A block of at least the requested size; null (with an error logged) when the size exceeds
    // the block size or no chunk could be obtained.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(m_BlockSize); }
    // Null is ignored.
    void Deallocate(void* block);

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetChunkSize() const { return m_ChunkSize; }
    size_t GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    size_t GetChunkCount() const { return m_Chunks.size(); }

private:
    friend void RegisterPoolAllocator(PoolAllocator* pool);
    friend void CleanupRegisteredPoolAllocators();

    bool AddChunk();

    size_t m_BlockSize;
    size_t m_ChunkSize;
    size_t m_BlocksPerChunk;
    dynamic_array<void*> m_Chunks;
    void* m_FreeList;
    bool m_CanGrow;
    size_t m_Alignment;
    MemoryLabel m_Label;
    PoolAllocator* m_NextRegistered;
};

// Hands a pool made with ORVEX_NEW(PoolAllocator, kMemPoolAlloc) at run time to the registered
// list, which destroys it at runtime cleanup.
void RegisterPoolAllocator(PoolAllocator* pool);
// Destroys every registered pool; the runtime cleanup registry runs it.
void CleanupRegisteredPoolAllocators();
