#include "Runtime/Core/Kernel/Memory/MemoryManager.h"
#include "Runtime/Core/Kernel/Memory/StackAllocator.h"
#include "Runtime/Core/Kernel/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Testing/MemoryTestSupport.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
const size_t kTestStackSize = 64 * 1024;

struct TestStack
{
    StackAllocator stack{kTestStackSize, kMemTempOverflow, "TEST_STACK", GetMemoryManager()};
};

const char kInvalidLinearPointer[] = "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";
} // namespace

TEST(StackAllocator, OutOfOrderFreesAreReclaimedWhenTheBlocksAboveGo)
{
    TestStack test;
    StackAllocator& stack = test.stack;
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(200, 16);
    void* c = stack.Allocate(300, 16);
    EXPECT_EQ(3u, stack.GetNumberOfAllocations());
    EXPECT_EQ(600u, stack.GetAllocatedMemorySize());

    stack.Deallocate(b); // only marked
    EXPECT_TRUE(stack.Contains(c));
    stack.Deallocate(c); // pops c and the freed b: a is the top again
    EXPECT_TRUE(stack.Contains(a));
    EXPECT_FALSE(stack.IsEmpty());
    void* d = stack.Allocate(16, 16);
    EXPECT_EQ(b, d); // b's space is reused

    stack.Deallocate(d);
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(0u, stack.GetAllocatedMemorySize());
    EXPECT_EQ(0u, stack.GetBookKeepingMemorySize());
}

TEST(StackAllocator, OverflowGrowsTheBlockAtMaintenance)
{
    TestStack test;
    StackAllocator& stack = test.stack;
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    const size_t request = 100 * 1024;

    void* big = stack.Allocate(request, 16);
    EXPECT_TRUE(overflow->Contains(big));
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_EQ(request, stack.GetPtrSize(big));
    EXPECT_EQ(request, stack.GetOverflowBytes());

    stack.FrameMaintenance(false); // still in use: no growth
    EXPECT_EQ(kTestStackSize, stack.GetBlockSize());
    stack.Deallocate(big);
    EXPECT_EQ(0u, stack.GetOverflowBytes());

    stack.FrameMaintenance(false);
    EXPECT_EQ(262144u, stack.GetBlockSize()); // the first of 1, 2, 4, ... at least 100 KB + 64 KB
    EXPECT_EQ(262144u, stack.GetReservedMemorySize());
    big = stack.Allocate(request, 16);
    EXPECT_FALSE(overflow->Contains(big));
    EXPECT_EQ(0u, stack.GetOverflowBytes());
    stack.Deallocate(big);
}

TEST(StackAllocator, TopBlockGrowsInPlace)
{
    TestStack test;
    StackAllocator& stack = test.stack;
    void* a = stack.Allocate(64, 16);
    void* b = stack.Allocate(64, 16);
    EXPECT_EQ(b, stack.Reallocate(b, 4096, 16)); // the top, within the free space
    std::memset(b, 1, 4096);
    EXPECT_EQ(a, stack.Reallocate(a, 32, 16));  // shrinking in place
    void* moved = stack.Reallocate(a, 128, 16); // not the top: moves, keeping its bytes
    EXPECT_NE(a, moved);
    void* overflowed = stack.Reallocate(moved, 2 * kTestStackSize, 16);
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemTempOverflow)->Contains(overflowed));
    stack.Deallocate(overflowed);
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_FALSE(stack.TryDeallocate(&test)); // neither on the stack nor an overflow block
}

TEST(TLSAllocator, AThreadWithoutStackIsRefused)
{
    BaseAllocator* threadTemp = GetMemoryManager().GetAllocator(kMemTempAlloc);
    void* block = MallocWithLabel(32, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    bool refused = false, assigned = true, allocated = true;
    std::thread thread([&] {
        refused = !threadTemp->TryDeallocate(block);
        assigned = threadTemp->IsAssigned();
        allocated = threadTemp->Allocate(16, 16) != nullptr;
    });
    thread.join();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(assigned);
    EXPECT_FALSE(allocated);
    EXPECT_TRUE(threadTemp->IsAssigned());
    FreeWithLabel(block, kMemTempAlloc);
}

class ThreadsafeLinearAllocatorTest : public ::testing::Test
{
protected:
    static constexpr size_t kBlockSize = 4096;
    static constexpr int kMaxBlocks = 4;
    ThreadsafeLinearAllocator allocator{kBlockSize, kMaxBlocks, "TEST_LINEAR", GetMemoryManager()};
};

TEST_F(ThreadsafeLinearAllocatorTest, RequestsOfABlockOrMoreOverflow)
{
    void* fits = allocator.Allocate(kBlockSize - 64, 16);
    void* big = allocator.Allocate(kBlockSize, 16);
    EXPECT_EQ(1, allocator.GetOverflowCount());
    EXPECT_TRUE(allocator.Contains(fits));
    EXPECT_TRUE(allocator.Contains(big)); // found exactly through the overflow list
    EXPECT_EQ(kBlockSize, allocator.GetPtrSize(big));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(big) % 16);
    allocator.Deallocate(big);
    EXPECT_EQ(0, allocator.GetOverflowCount());
    EXPECT_FALSE(allocator.Contains(big));
    allocator.Deallocate(fits);
}

TEST_F(ThreadsafeLinearAllocatorTest, FullBlocksOverflowUntilOneEmpties)
{
    // One allocation fills most of a block, so each allocation takes a block of its own.
    std::vector<void*> blocks;
    for (int i = 0; i < kMaxBlocks; ++i)
        blocks.push_back(allocator.Allocate(3000, 16));
    EXPECT_EQ(kMaxBlocks, allocator.GetBlockCount());
    EXPECT_EQ(0, allocator.GetOverflowCount());

    void* overflow = allocator.Allocate(3000, 16);
    EXPECT_EQ(1, allocator.GetOverflowCount());
    EXPECT_EQ(-1, allocator.GetCurrentBlockIndex());
    EXPECT_EQ(size_t(kMaxBlocks) * kBlockSize, allocator.GetReservedMemorySize());

    allocator.Deallocate(blocks[2]); // its block empties and becomes current, offset reset
    EXPECT_EQ(2, allocator.GetCurrentBlockIndex());
    void* reused = allocator.Allocate(3000, 16);
    EXPECT_EQ(blocks[2], reused);
    EXPECT_EQ(1, allocator.GetOverflowCount());

    allocator.Deallocate(overflow);
    allocator.Deallocate(reused);
    for (int i : {0, 1, 3})
        allocator.Deallocate(blocks[i]);
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
}

TEST_F(ThreadsafeLinearAllocatorTest, ForeignAndFreedPointersAreRefused)
{
    CapturedMemoryMessages messages;
    alignas(16) char foreign[64] = {};
    allocator.Deallocate(foreign + 32);
    void* block = allocator.Allocate(100, 16);
    allocator.Deallocate(block);
    allocator.Deallocate(block);
    EXPECT_EQ(2u, messages.Count(kInvalidLinearPointer, kError));
    EXPECT_EQ(2u, messages.GetMessages().size());
}

TEST_F(ThreadsafeLinearAllocatorTest, ReallocationKeepsFittingBlocks)
{
    char* block = static_cast<char*>(allocator.Allocate(100, 16));
    std::memset(block, 7, 100);
    EXPECT_EQ(block, allocator.Reallocate(block, 50, 16));
    char* moved = static_cast<char*>(allocator.Reallocate(block, 500, 64));
    EXPECT_NE(block, moved);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(moved) % 64);
    EXPECT_EQ(7, moved[99]);
    allocator.Deallocate(moved);
}

TEST_F(ThreadsafeLinearAllocatorTest, LeftoversAreReportedAtTheFinalMaintenance)
{
    CapturedMemoryMessages messages;
    void* block = allocator.Allocate(10, 16);
    allocator.FrameMaintenance(false);
    EXPECT_TRUE(messages.GetMessages().empty());
    allocator.FrameMaintenance(true);
    EXPECT_EQ(1u,
              messages.Count(
                  "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance",
                  kError));
    allocator.Deallocate(block);
}

TEST_F(ThreadsafeLinearAllocatorTest, ThreadsAllocateAndFreeConcurrently)
{
    // Blocks handed between threads: each thread frees what its neighbour allocated.
    const int kThreads = 4;
    const int kRounds = 2000;
    std::atomic<bool> corrupted{false};
    std::vector<std::atomic<void*>> handoff(kThreads);
    for (std::atomic<void*>& slot : handoff)
        slot.store(nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                const size_t size = 16 + (round * 37 + t * 11) % 700;
                unsigned char* block = static_cast<unsigned char*>(allocator.Allocate(size, 16));
                std::memset(block, t + 1, size);
                if (block[0] != t + 1 || block[size - 1] != t + 1)
                    corrupted = true;
                void* previous = handoff[(t + 1) % kThreads].exchange(block);
                if (previous != nullptr)
                    allocator.Deallocate(previous);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::atomic<void*>& slot : handoff)
        allocator.Deallocate(slot.load());
    EXPECT_FALSE(corrupted);
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(0, allocator.GetOverflowCount());
}
