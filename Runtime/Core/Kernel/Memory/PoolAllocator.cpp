#include "Runtime/Core/Kernel/Memory/PoolAllocator.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

#include <cstring>

namespace PoolAllocatorDetail
{
const size_t kChunkGranularity = 4096;

// Blocks need not be pointer-aligned (their size is the user's), so links are copied bytewise.
inline void* LoadLink(const void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

inline void StoreLink(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

Mutex s_RegisteredPoolsMutex;
PoolAllocator* s_RegisteredPools = nullptr;

void CleanupRegisteredPools(void*)
{
    CleanupRegisteredPoolAllocators();
}

RuntimeInitializeAndCleanup s_RegisteredPoolsCleanup(nullptr, CleanupRegisteredPools);
}

PoolAllocator::PoolAllocator(bool, const char*, size_t blockSize, size_t chunkBytes, MemoryLabel label,
                             size_t alignment)
    : m_BlockSize(blockSize < sizeof(void*) ? sizeof(void*) : blockSize),
      m_ChunkSize((chunkBytes + PoolAllocatorDetail::kChunkGranularity - 1) &
                  ~(PoolAllocatorDetail::kChunkGranularity - 1)),
      m_BlocksPerChunk(0), m_Chunks(label), m_FreeList(nullptr), m_CanGrow(true), m_Alignment(alignment),
      m_Label(label), m_NextRegistered(nullptr)
{
    m_BlocksPerChunk = m_ChunkSize / m_BlockSize;
}

PoolAllocator::~PoolAllocator()
{
    for (void* chunk : m_Chunks)
        ORVEX_FREE(m_Label, chunk);
}

void* PoolAllocator::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        ErrorString(FormatString("requested larger amount than block size! requested: %d, blocksize: %d", int(size),
                                 int(m_BlockSize)));
        return nullptr;
    }
    if (m_FreeList == nullptr && !AddChunk())
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = PoolAllocatorDetail::LoadLink(block);
    return block;
}

void PoolAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    PoolAllocatorDetail::StoreLink(block, m_FreeList);
    m_FreeList = block;
}

bool PoolAllocator::AddChunk()
{
    if (m_CanGrow && m_BlocksPerChunk != 0)
    {
        UInt8* chunk = static_cast<UInt8*>(
            MallocWithLabel(m_ChunkSize, m_Alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (chunk != nullptr)
        {
            m_Chunks.push_back(chunk);
            // Blocks link in address order; the last one continues with the previous free list.
            UInt8* last = chunk + (m_BlocksPerChunk - 1) * m_BlockSize;
            for (UInt8* block = chunk; block != last; block += m_BlockSize)
                PoolAllocatorDetail::StoreLink(block, block + m_BlockSize);
            PoolAllocatorDetail::StoreLink(last, m_FreeList);
            m_FreeList = chunk;
        }
    }
    if (m_FreeList == nullptr)
    {
        ErrorString("out of memory!");
        return false;
    }
    return true;
}

void RegisterPoolAllocator(PoolAllocator* pool)
{
    ScopedMutexLock lock(PoolAllocatorDetail::s_RegisteredPoolsMutex);
    pool->m_NextRegistered = PoolAllocatorDetail::s_RegisteredPools;
    PoolAllocatorDetail::s_RegisteredPools = pool;
}

void CleanupRegisteredPoolAllocators()
{
    PoolAllocator* pools;
    {
        ScopedMutexLock lock(PoolAllocatorDetail::s_RegisteredPoolsMutex);
        pools = PoolAllocatorDetail::s_RegisteredPools;
        PoolAllocatorDetail::s_RegisteredPools = nullptr;
    }
    while (pools != nullptr)
    {
        PoolAllocator* next = pools->m_NextRegistered;
        ORVEX_DELETE(pools, kMemPoolAlloc);
        pools = next;
    }
}
