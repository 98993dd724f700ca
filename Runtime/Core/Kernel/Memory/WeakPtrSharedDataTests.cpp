#include "Runtime/Core/Kernel/Memory/WeakPtrSharedData.h"

#include <gtest/gtest.h>

TEST(WeakPtrSharedData, TargetClearsItselfAndLastReferenceFrees)
{
    int target = 0;
    WeakPtrSharedData* shared = ORVEX_NEW(WeakPtrSharedData, kMemAudio)(&target);
    shared->Retain();
    EXPECT_EQ(&target, shared->GetTarget());
    shared->ClearTarget();
    EXPECT_EQ(nullptr, shared->GetTarget());
    ThreadSharedObject::Release(shared, kMemAudio);
    EXPECT_EQ(1, shared->GetRefCount());
    ThreadSharedObject::Release(shared, kMemAudio);
}
