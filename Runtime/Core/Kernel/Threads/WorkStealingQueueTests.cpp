#include "Runtime/Core/Kernel/Threads/WorkStealingQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace WorkStealingQueueTestsDetail
{
void* Item(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}
}

// The owner takes back its newest item, thieves the oldest; a full ring grows and keeps them all.
TEST(WorkStealingQueue, OwnerTakesNewestThievesOldestAcrossGrowth)
{
    using WorkStealingQueueTestsDetail::Item;
    WorkStealingQueue queue(2);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(nullptr, queue.Pop());
    EXPECT_EQ(nullptr, queue.Steal());
    EXPECT_EQ(nullptr, queue.PeekBottom());

    for (intptr_t i = 1; i <= 10; ++i)
        ASSERT_TRUE(queue.Push(Item(i)));
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(Item(10), queue.PeekBottom());
    EXPECT_EQ(Item(10), queue.Pop());
    EXPECT_EQ(Item(1), queue.Steal());
    EXPECT_EQ(Item(2), queue.Steal());
    EXPECT_EQ(Item(9), queue.Pop());
    for (intptr_t i = 3; i <= 8; ++i)
        EXPECT_EQ(Item(i), queue.Steal());
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(nullptr, queue.Pop());
    EXPECT_EQ(nullptr, queue.Steal());

    // Emptied and used again, wrapping around the ring.
    for (intptr_t round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(queue.Push(Item(100 + round)));
        EXPECT_EQ(Item(100 + round), queue.Pop());
    }
}

// The owner pushes and pops while thieves steal: every item is taken exactly once, including
// when the owner and a thief race for the last one.
TEST(WorkStealingQueue, EveryItemIsTakenExactlyOnceUnderStealing)
{
    const int kThieves = 4;
    const int kItems = 200000;
    std::unique_ptr<std::atomic<int>[]> taken(new std::atomic<int>[kItems + 1]());
    std::atomic<int> takenCount(0);
    std::atomic<bool> ownerDone(false);
    WorkStealingQueue queue(4); // small, so that the ring grows while thieves read it

    auto record = [&](void* item) {
        taken[reinterpret_cast<intptr_t>(item)].fetch_add(1);
        takenCount.fetch_add(1);
    };

    std::vector<std::thread> thieves;
    for (int t = 0; t < kThieves; ++t)
    {
        thieves.emplace_back([&] {
            while (!ownerDone.load() || !queue.IsEmpty())
            {
                if (void* item = queue.Steal())
                    record(item);
            }
        });
    }
    for (intptr_t i = 1; i <= kItems; ++i)
    {
        ASSERT_TRUE(queue.Push(WorkStealingQueueTestsDetail::Item(i)));
        // Keep the queue short now and then, so that owner and thieves often want the last item.
        if (i % 3 == 0)
        {
            if (void* item = queue.Pop())
                record(item);
        }
    }
    while (void* item = queue.Pop())
        record(item);
    ownerDone.store(true);
    for (std::thread& thief : thieves)
        thief.join();

    EXPECT_EQ(kItems, takenCount.load());
    for (int i = 1; i <= kItems; ++i)
        ASSERT_EQ(1, taken[i].load()) << "item " << i;
}
