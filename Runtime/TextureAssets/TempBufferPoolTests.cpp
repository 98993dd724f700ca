#include "Runtime/TextureAssets/TempBufferPool.h"

#include <gtest/gtest.h>

TEST(TempBufferPool, TheRecordLivesFromCreationToDestruction)
{
    DestroyTempBufferPool();
    EXPECT_EQ(nullptr, GetTempBufferPool());
    DestroyTempBufferPool();
    EXPECT_EQ(nullptr, GetTempBufferPool());

    CreateTempBufferPool();
    TempBufferPool* pool = GetTempBufferPool();
    ASSERT_NE(nullptr, pool);
    EXPECT_TRUE(pool->freeList.empty());
    EXPECT_TRUE(pool->inUse.empty());
    EXPECT_EQ(0, pool->createdTextureCount);
    EXPECT_EQ(0, pool->frameCounter);
    // Entries left in the record are freed with it (the leak checker of the sanitized run sees it).
    pool->inUse.insert(-4);
    pool->freeList.push_back(TempBufferPool::FreeEntry{3, -6});
    DestroyTempBufferPool();
    EXPECT_EQ(nullptr, GetTempBufferPool());
}
