#pragma once
// Lock-free first-in first-out queue of AtomicNodes for any number of concurrent producers and
// consumers, with a permanent dummy node at its head.
//
// Dequeue hands back the previous dummy node carrying the dequeued node's three data words; the
// dequeued node becomes the new dummy. Nodes therefore change hands: the caller owns the node it
// receives, and the queue keeps one node (the current dummy) for its whole life.

#include "Runtime/Core/Kernel/Threads/AtomicNode.h"

class AtomicQueue
{
public:
    // The queue starts empty with the given node as its dummy.
    explicit AtomicQueue(AtomicNode* dummy);
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node);
    // Enqueues a chain already linked from first to last in one step.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Dequeue();
    bool IsEmpty() const;
    UInt64 GetTag() const;

    // The last node; the dummy of an empty queue, which its owner frees after the queue's last use.
    AtomicNode* GetTail() const { return m_Tail.load(); }

private:
    // Consumers change the head and producers the tail: one cache line each.
    alignas(64) AtomicTaggedNodePointer m_Head;
    alignas(64) std::atomic<AtomicNode*> m_Tail;
};

// A queue and its first dummy node on the heap under the label Thread.
AtomicQueue* CreateAtomicQueue();
// Frees the dummy of the (empty) queue and the queue.
void DestroyAtomicQueue(AtomicQueue* queue);
