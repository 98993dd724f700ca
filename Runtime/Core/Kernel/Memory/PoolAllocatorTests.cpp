#include "Runtime/Core/Kernel/Memory/PoolAllocator.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(PoolAllocator, ChunkOf4096BytesHolds18BlocksOf220)
{
    PoolAllocator pool(false, "MeshIntermediateRenderer", 220, 4096, kMemPoolAlloc, 16);
    EXPECT_EQ(18u, pool.GetBlocksPerChunk());
    EXPECT_EQ(0u, pool.GetChunkCount());
    std::set<void*> blocks;
    for (int i = 0; i < 18; ++i)
        blocks.insert(pool.Allocate());
    EXPECT_EQ(1u, pool.GetChunkCount());
    blocks.insert(pool.Allocate(100));
    EXPECT_EQ(2u, pool.GetChunkCount());
    EXPECT_EQ(19u, blocks.size());
}

TEST(PoolAllocator, SizesAreRoundedUp)
{
    PoolAllocator tiny(false, "tiny", 2, 1, kMemPoolAlloc, 16);
    // A free block holds the link to the next one: a pointer.
    EXPECT_EQ(sizeof(void*), tiny.GetBlockSize());
    EXPECT_EQ(4096u, tiny.GetChunkSize());
    PoolAllocator events(false, "EventManager", 12, 4097, kMemPoolAlloc, 16);
    EXPECT_EQ(12u, events.GetBlockSize());
    EXPECT_EQ(8192u, events.GetChunkSize());
    EXPECT_EQ(682u, events.GetBlocksPerChunk());
}

TEST(PoolAllocator, FreedBlocksComeBackFirstInAddressOrderOtherwise)
{
    PoolAllocator pool(false, "Remapper pool", 32, 16384, kMemPoolAlloc, 16);
    char* first = static_cast<char*>(pool.Allocate());
    char* second = static_cast<char*>(pool.Allocate());
    EXPECT_EQ(first + 32, second);
    pool.Deallocate(first);
    pool.Deallocate(nullptr);
    EXPECT_EQ(first, pool.Allocate());
    EXPECT_EQ(second + 32, pool.Allocate());
}

TEST(PoolAllocator, RequestAboveTheBlockSizeIsRefused)
{
    LogCapture log;
    log.ExpectError("requested larger amount than block size! requested: 221, blocksize: 220");
    PoolAllocator pool(false, "MeshIntermediateRenderer", 220, 4096, kMemPoolAlloc, 16);
    EXPECT_EQ(nullptr, pool.Allocate(221));
    EXPECT_EQ(0u, pool.GetChunkCount());
}

TEST(PoolAllocator, RegisteredPoolsAreDestroyedAtCleanup)
{
    PoolAllocator* pool = ORVEX_NEW(PoolAllocator, kMemPoolAlloc)(false, "mempoolalloc", 48, 32768, kMemPoolAlloc, 16);
    ASSERT_NE(nullptr, pool->Allocate());
    RegisterPoolAllocator(pool);
    CleanupRegisteredPoolAllocators();
    CleanupRegisteredPoolAllocators();
}
