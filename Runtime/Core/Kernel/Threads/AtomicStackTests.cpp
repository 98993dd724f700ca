/*
 * Checks AtomicStack for exact chain order and tags on one thread, and for lost or doubled nodes
 * on several. The threaded tests store a node's array index in data word 0, so that a popped node
 * can be matched to its counter. RunOnThreads starts the workers and joins them before it returns,
 * which lets the lambdas capture locals by reference and lets the checks afterwards read the
 * results without further synchronisation.
 */
#include "Runtime/Core/Kernel/Threads/AtomicStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Pop and PopAll both return before their compare-exchange when the top is null, so the tag stays
// at 0.
TEST(AtomicStack, EmptyPopReturnsNullAndKeepsTag)
{
    AtomicStack stack;
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(nullptr, stack.Pop());
    EXPECT_EQ(nullptr, stack.PopAll());
    EXPECT_EQ(0u, stack.GetTag());
}

TEST(AtomicStack, PushAllAndPopAllMoveWholeChains)
{
    AtomicNode nodes[3];
    nodes[0].SetNext(&nodes[1]);
    nodes[1].SetNext(&nodes[2]);
    AtomicStack stack;
    AtomicNode extra;
    stack.Push(&extra);
    // PushAll links nodes[2] to the current top, extra, which gives nodes[0], nodes[1], nodes[2],
    // extra. The tag counts successful swaps and not nodes, so one Push and one PushAll make 2.
    stack.PushAll(&nodes[0], &nodes[2]);
    EXPECT_EQ(2u, stack.GetTag());

    EXPECT_EQ(&nodes[0], stack.Pop());
    AtomicNode* chain = stack.PopAll();
    ASSERT_EQ(&nodes[1], chain);
    EXPECT_EQ(&nodes[2], chain->Next());
    EXPECT_EQ(&extra, chain->Next()->Next());
    EXPECT_EQ(nullptr, chain->Next()->Next()->Next());
    EXPECT_TRUE(stack.IsEmpty());
}

namespace AtomicStackTestsDetail
{
// Runs the function on `count` threads at once.
template<typename Function>
void RunOnThreads(int count, Function function)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back(function, i);
    for (std::thread& thread : threads)
        thread.join();
}
}

// Producers push their own nodes while consumers pop: every node is seen exactly once.
TEST(AtomicStack, ProducersAndConsumersSeeEveryNodeOnce)
{
    const int kThreads = 4;
    const int kNodesPerProducer = 5000;
    const int kTotal = kThreads * kNodesPerProducer;
    std::unique_ptr<AtomicNode[]> nodes(new AtomicNode[kTotal]);
    std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[kTotal]());
    AtomicStack stack;
    std::atomic<int> consumed(0);

    // Thread numbers 0 to 3 produce and 4 to 7 consume. Producer 1, for example, owns nodes 5000
    // to 9999, so no two producers write the same node.
    AtomicStackTestsDetail::RunOnThreads(2 * kThreads, [&](int thread) {
        if (thread < kThreads)
        {
            for (int i = thread * kNodesPerProducer; i < (thread + 1) * kNodesPerProducer; ++i)
            {
                nodes[i].SetData(0, reinterpret_cast<void*>(intptr_t(i)));
                stack.Push(&nodes[i]);
            }
            return;
        }
        // An empty stack does not mean the end, since producers may still be pushing; consumers
        // stop when the shared count reaches 20000.
        while (consumed.load() < kTotal)
        {
            if (AtomicNode* node = stack.Pop())
            {
                seen[intptr_t(node->Data(0))].fetch_add(1);
                consumed.fetch_add(1);
            }
            else
            {
                std::this_thread::yield();
            }
        }
    });

    EXPECT_TRUE(stack.IsEmpty());
    for (int i = 0; i < kTotal; ++i)
        ASSERT_EQ(1, seen[i].load()) << "node " << i;
}

// Threads pop a node, hold it alone, and push it back: a node popped and pushed back between
// another thread's read and its swap must not let two threads hold it at once.
TEST(AtomicStack, PopPushChurnNeverHandsOneNodeToTwoThreads)
{
    const int kNodes = 16;
    const int kThreads = 6;
    const int kRoundsPerThread = 4000;
    AtomicNode nodes[kNodes];
    std::atomic<int> holders[kNodes] = {};
    AtomicStack stack;
    for (int i = 0; i < kNodes; ++i)
    {
        nodes[i].SetData(0, reinterpret_cast<void*>(intptr_t(i)));
        stack.Push(&nodes[i]);
    }
    std::atomic<int> sharedHolds(0);

    AtomicStackTestsDetail::RunOnThreads(kThreads, [&](int) {
        for (int round = 0; round < kRoundsPerThread; ++round)
        {
            AtomicNode* node = stack.Pop();
            // Six threads hold at most one node each, so at least 10 of the 16 should be on the
            // stack at any moment.
            if (node == nullptr)
                continue;
            intptr_t index = intptr_t(node->Data(0));
            // fetch_add returns the count before the addition, so anything but 0 means that
            // another thread holds this node now.
            if (holders[index].fetch_add(1) != 0)
                sharedHolds.fetch_add(1);
            // The hold must end before the push; otherwise the next thread to pop the node could
            // still find it counted and report a false overlap.
            holders[index].fetch_sub(1);
            stack.Push(node);
        }
    });

    EXPECT_EQ(0, sharedHolds.load());
    int count = 0;
    bool present[kNodes] = {};
    // All threads have been joined, so the detached chain can be walked with plain Next calls. The
    // flags catch a node that appears twice and the count catches one that was lost.
    for (AtomicNode* node = stack.PopAll(); node != nullptr; node = node->Next(), ++count)
    {
        intptr_t index = intptr_t(node->Data(0));
        EXPECT_FALSE(present[index]) << "node " << index << " twice on the stack";
        present[index] = true;
    }
    EXPECT_EQ(kNodes, count);
}
