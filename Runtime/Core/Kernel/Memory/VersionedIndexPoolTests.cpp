#include "Runtime/Core/Kernel/Memory/VersionedIndexPool.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

TEST(VersionedIndexPool, FirstHandleHasIndexOneAndVersionOne)
{
    VersionedIndexPool pool(kMemDynamicArray);
    EXPECT_EQ(0x01000001u, pool.Allocate());
    EXPECT_EQ(0x01000002u, pool.Allocate());
    EXPECT_EQ(3u, pool.AllocateIndex());
    EXPECT_FALSE(pool.IsValid(0));
}

TEST(VersionedIndexPool, ReleasedHandleGoesStaleAndItsIndexReturnsOneVersionHigher)
{
    VersionedIndexPool pool(kMemDynamicArray);
    UInt32 first = pool.Allocate();
    UInt32 second = pool.Allocate();
    pool.Release(first);
    EXPECT_FALSE(pool.IsValid(first));
    EXPECT_TRUE(pool.IsValid(second));
    UInt32 reused = pool.Allocate();
    EXPECT_EQ(0x02000001u, reused);

    // After 256 uses of one index its version wraps and the oldest handle matches again.
    UInt32 handle = reused;
    for (int i = 0; i < 255; ++i)
    {
        pool.Release(handle);
        handle = pool.Allocate();
    }
    EXPECT_EQ(first, handle);
    EXPECT_TRUE(pool.IsValid(first));
}

TEST(VersionedIndexPool, SecondReleaseIsIgnored)
{
    VersionedIndexPool pool(kMemDynamicArray);
    UInt32 a = pool.Allocate();
    UInt32 b = pool.Allocate();
    pool.Release(a);
    pool.Release(a);
    pool.ReleaseIndex(a & VersionedIndexPool::kIndexMask);
    pool.Release(b);
    // Two allocations must give two different indices.
    UInt32 c = pool.Allocate();
    UInt32 d = pool.Allocate();
    EXPECT_NE(c & VersionedIndexPool::kIndexMask, d & VersionedIndexPool::kIndexMask);
    EXPECT_TRUE(pool.IsValid(c));
    EXPECT_TRUE(pool.IsValid(d));
}

TEST(VersionedIndexPool, ReleaseAllFreesEveryIndexKeepingVersions)
{
    VersionedIndexPool pool(kMemDynamicArray);
    UInt32 handles[40];
    for (UInt32& handle : handles)
        handle = pool.Allocate();
    pool.Release(handles[7]);
    pool.ReleaseAll();
    for (UInt32 handle : handles)
        EXPECT_FALSE(pool.IsValid(handle));
    for (int i = 0; i < 40; ++i)
    {
        UInt32 handle = pool.Allocate();
        EXPECT_EQ(2u, handle >> VersionedIndexPool::kVersionShift);
    }
    EXPECT_EQ(41u, pool.AllocateIndex());
}

TEST(VersionedIndexPool, FullPoolRefusesWithAnErrorAndNeverHandsOutIndexZero)
{
    LogCapture log;
    VersionedIndexPool pool(kMemDynamicArray);
    const UInt32 lastIndex = VersionedIndexPool::kIndexMask;
    for (UInt32 i = 1; i < lastIndex; ++i)
        pool.AllocateIndex();
    const UInt32 last = pool.Allocate();
    EXPECT_EQ(0x01000000u | lastIndex, last);

    for (int i = 0; i < 3; ++i)
        log.ExpectError("VersionedIndexPool has no free index left.");
    EXPECT_EQ(0u, pool.Allocate());
    EXPECT_EQ(0u, pool.Allocate());
    EXPECT_TRUE(pool.IsValid(last));

    // Released indices come back, the last one included, and the pool is full again after them.
    pool.ReleaseIndex(5);
    pool.Release(last);
    EXPECT_EQ(0x02000000u | lastIndex, pool.Allocate());
    EXPECT_EQ(0x02000005u, pool.Allocate());
    EXPECT_EQ(0u, pool.Allocate());
}
