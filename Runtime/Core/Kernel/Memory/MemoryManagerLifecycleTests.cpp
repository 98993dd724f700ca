// A memory manager of the test's own, taken through its whole life on the main thread.
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/Core/Testing/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
void* AllocateFile(MemoryManager& manager, size_t size)
{
    return manager.Allocate(size, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__);
}

size_t OverviewLines(MemoryManager& manager)
{
    TempString overview;
    manager.AppendMemoryOverview(overview);
    return size_t(std::count(overview.begin(), overview.end(), '\n'));
}
} // namespace

TEST(MemoryManagerLifecycle, FallbackBeforeInitializationAndAfterCleanup)
{
    ASSERT_TRUE(CurrentThreadIsMainThread());
    CapturedMemoryMessages messages;
    std::unique_ptr<MemoryManager> manager(new MemoryManager());
    BaseAllocator* fallback = manager->GetFallbackAllocator();

    // Before initialisation every label is served by the fallback heap.
    EXPECT_FALSE(manager->IsActive());
    void* early = AllocateFile(*manager, 100);
    void* earlyTemp = manager->Allocate(100, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_EQ(fallback, manager->FindOwningAllocator(early));
    EXPECT_EQ(fallback, manager->FindOwningAllocator(earlyTemp));
    EXPECT_EQ(2u, OverviewLines(*manager));

    manager->ThreadInitialize(0);
    ASSERT_TRUE(manager->IsActive());
    // This process already has the engine's manager, so its TLS allocator is the second instance.
    EXPECT_EQ(
        1u, messages.Count("Only one instance of the TLS allocator is allowed because of TLS implementation", kError));
    EXPECT_EQ(2u + 7u, OverviewLines(*manager));

    BaseAllocator* mainAllocator = manager->GetAllocator(kMemFile);
    void* regular = AllocateFile(*manager, 100);
    void* temp = manager->Allocate(100, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_EQ(mainAllocator, manager->FindOwningAllocator(regular));
    EXPECT_STREQ("ALLOC_TEMP_THREAD", manager->FindOwningAllocator(temp)->GetName());
    EXPECT_EQ(1048576u, manager->GetAllocator(kMemTempAlloc)->GetReservedMemorySize());
    manager->Deallocate(temp, kMemTempAlloc);

    // Blocks from before initialisation go back to the fallback heap, whatever the label.
    manager->Deallocate(early, kMemFile);
    manager->Deallocate(earlyTemp, kMemTempAlloc);
    EXPECT_EQ(0u, fallback->GetNumberOfAllocations());

    manager->FrameMaintenance(false);
    manager->ThreadCleanup();
    EXPECT_FALSE(manager->IsActive());
    EXPECT_EQ(2u, OverviewLines(*manager));

    // After cleanup the fallback heap serves again, and older heap blocks can still be freed.
    void* late = AllocateFile(*manager, 100);
    EXPECT_EQ(fallback, manager->FindOwningAllocator(late));
    EXPECT_EQ(1u, mainAllocator->GetNumberOfAllocations());
    char* moved =
        static_cast<char*>(manager->Reallocate(regular, 200, 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__));
    EXPECT_EQ(fallback, manager->FindOwningAllocator(moved));
    EXPECT_EQ(0u, mainAllocator->GetNumberOfAllocations());

    // A second initialisation registers the same heap allocators again.
    manager->ThreadInitialize(0);
    EXPECT_TRUE(manager->IsActive());
    EXPECT_EQ(mainAllocator, manager->GetAllocator(kMemFile));
    manager->Deallocate(late, kMemFile);
    manager->Deallocate(moved, kMemFile);
    EXPECT_EQ(0u, fallback->GetNumberOfAllocations());
    manager->ThreadCleanup();
}

TEST(MemoryManagerLifecycle, JobTemporaryLeaksAreReportedByTheFinalMaintenance)
{
    CapturedMemoryMessages messages;
    std::unique_ptr<MemoryManager> manager(new MemoryManager());
    manager->ThreadInitialize(0);
    void* leaked = manager->Allocate(64, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    manager->FrameMaintenance(false);
    manager->FrameMaintenance(true);
    EXPECT_EQ(1u,
              messages.Count(
                  "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance",
                  kError));
    manager->Deallocate(leaked, kMemTempJobAlloc);
    manager->ThreadCleanup();
}
