/*
 * Checks AtomicQueue first on one thread, where node identity, payload and tag can be predicted
 * exactly, and then under contention. A dequeue returns the old dummy with the payload copied into
 * it, so the tests compare node addresses and data words separately. Queues built directly on
 * local nodes free nothing themselves, and those nodes are declared before the queue so that they
 * outlive it. The threaded test sends nodes round a loop from free stack to producer to queue to
 * consumer and back.
 */
#include "Runtime/Core/Kernel/Threads/AtomicQueue.h"

#include "Runtime/Core/Kernel/Threads/AtomicStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace AtomicQueueTestsDetail
{
void* Payload(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}
}

// An empty Dequeue returns before its compare-exchange, so the tag stays at 0. The queue must be
// empty when it is destroyed, because DestroyAtomicQueue frees just the tail node, which is then
// the dummy.
TEST(AtomicQueue, EmptyDequeueReturnsNullAndKeepsTag)
{
    AtomicQueue* queue = CreateAtomicQueue();
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Dequeue());
    EXPECT_EQ(0u, queue->GetTag());
    DestroyAtomicQueue(queue);
}

// The node handed out is the previous dummy carrying the payload; it may be enqueued again.
TEST(AtomicQueue, DequeueHandsOutPreviousDummyWithPayload)
{
    AtomicNode dummy;
    AtomicNode a;
    AtomicNode b;
    AtomicQueue queue(&dummy);
    for (int word = 0; word < 3; ++word)
    {
        a.SetData(word, AtomicQueueTestsDetail::Payload(10 + word));
        b.SetData(word, AtomicQueueTestsDetail::Payload(20 + word));
    }
    queue.Enqueue(&a);
    queue.Enqueue(&b);

    // The nodes shift by one place: this call returns dummy with a's words 10, 11 and 12, and a
    // becomes the new dummy. The next call returns a with b's words.
    AtomicNode* first = queue.Dequeue();
    EXPECT_EQ(&dummy, first);
    for (int word = 0; word < 3; ++word)
        EXPECT_EQ(AtomicQueueTestsDetail::Payload(10 + word), first->Data(word));
    EXPECT_EQ(1u, queue.GetTag());

    first->SetData(0, AtomicQueueTestsDetail::Payload(30));
    queue.Enqueue(first);
    AtomicNode* second = queue.Dequeue();
    EXPECT_EQ(&a, second);
    EXPECT_EQ(AtomicQueueTestsDetail::Payload(20), second->Data(0));
    AtomicNode* third = queue.Dequeue();
    EXPECT_EQ(&b, third);
    EXPECT_EQ(AtomicQueueTestsDetail::Payload(30), third->Data(0));
    EXPECT_EQ(nullptr, queue.Dequeue());
    // The node enqueued last, dummy, has become the queue's dummy again after three enqueues and
    // three dequeues.
    EXPECT_EQ(&dummy, queue.GetTail());
}

TEST(AtomicQueue, EnqueueAllKeepsChainOrder)
{
    AtomicNode dummy;
    AtomicNode nodes[3];
    for (int i = 0; i < 3; ++i)
        nodes[i].SetData(0, AtomicQueueTestsDetail::Payload(i));
    nodes[0].SetNext(&nodes[1]);
    nodes[1].SetNext(&nodes[2]);
    AtomicQueue queue(&dummy);
    // EnqueueAll ends the chain at nodes[2] itself, so only the two inner links have to be made
    // beforehand.
    queue.EnqueueAll(&nodes[0], &nodes[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(AtomicQueueTestsDetail::Payload(i), queue.Dequeue()->Data(0));
    EXPECT_TRUE(queue.IsEmpty());
}

// Producers and consumers share the queue, and every node a consumer receives goes back to a
// free stack from which producers take the nodes they enqueue: nodes are reused constantly.
// Every item arrives exactly once, and each producer's items arrive in the order it sent them.
TEST(AtomicQueue, ProducersAndConsumersSeeEveryItemOnce)
{
    const int kProducers = 4;
    const int kConsumers = 4;
    const int kItemsPerProducer = 5000;
    const int kTotal = kProducers * kItemsPerProducer;
    const int kNodes = 64;
    // The extra node is the first dummy; the other 64 start on the free stack and carry 20000
    // items between them.
    std::unique_ptr<AtomicNode[]> nodes(new AtomicNode[kNodes + 1]);
    AtomicQueue queue(&nodes[kNodes]);
    AtomicStack freeNodes;
    for (int i = 0; i < kNodes; ++i)
        freeNodes.Push(&nodes[i]);
    std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[kTotal]());
    std::atomic<int> lastSequence[kConsumers][kProducers];
    // Starting at -1 lets sequence 0 count as an increase.
    for (auto& row : lastSequence)
        for (auto& value : row)
            value.store(-1);
    std::atomic<int> consumed(0);
    std::atomic<int> outOfOrder(0);

    std::vector<std::thread> threads;
    for (int producer = 0; producer < kProducers; ++producer)
    {
        threads.emplace_back([&, producer] {
            for (int sequence = 0; sequence < kItemsPerProducer; ++sequence)
            {
                AtomicNode* node;
                // The stack is empty while all its nodes are queued or held, so the producer waits
                // for a consumer to return one.
                while ((node = freeNodes.Pop()) == nullptr)
                    std::this_thread::yield();
                node->SetData(0, AtomicQueueTestsDetail::Payload(producer));
                node->SetData(1, AtomicQueueTestsDetail::Payload(sequence));
                queue.Enqueue(node);
            }
        });
    }
    for (int consumer = 0; consumer < kConsumers; ++consumer)
    {
        threads.emplace_back([&, consumer] {
            while (consumed.load() < kTotal)
            {
                AtomicNode* node = queue.Dequeue();
                if (node == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                // Both words must be read before the push: from then on a producer may take the
                // node and overwrite them.
                int producer = int(intptr_t(node->Data(0)));
                int sequence = int(intptr_t(node->Data(1)));
                freeNodes.Push(node);
                // Each item has its own slot: producer 2 with sequence 10 counts in slot 2 * 5000
                // + 10 = 10010.
                seen[producer * kItemsPerProducer + sequence].fetch_add(1);
                // One consumer sees each producer's items in increasing order.
                if (lastSequence[consumer][producer].exchange(sequence) >= sequence)
                    outOfOrder.fetch_add(1);
                consumed.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(0, outOfOrder.load());
    EXPECT_TRUE(queue.IsEmpty());
    for (int i = 0; i < kTotal; ++i)
        ASSERT_EQ(1, seen[i].load()) << "item " << i;
}
