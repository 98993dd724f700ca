/*
 * Checks that a shared object lives until its last reference goes, using a subclass whose
 * destructor counts its runs.
 */
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"

#include <gtest/gtest.h>

namespace
{
struct CountedData : ThreadSharedObject
{
    explicit CountedData(int* destroyed) : destroyed(destroyed) {}
    ~CountedData() override { ++*destroyed; }
    int* destroyed;
};
}

TEST(ThreadSharedObject, LastReleaseDestroysOnce)
{
    // Kept outside the object, so it can still be read after the object is freed.
    int destroyed = 0;
    CountedData* data = ORVEX_NEW(CountedData, kMemUtility)(&destroyed);
    data->Retain();
    EXPECT_EQ(2, data->GetRefCount());
    ThreadSharedObject::Release(data, kMemUtility);
    EXPECT_EQ(0, destroyed);
    ThreadSharedObject::Release(data, kMemUtility);
    EXPECT_EQ(1, destroyed);
    ThreadSharedObject::Release(nullptr, kMemUtility);
}
