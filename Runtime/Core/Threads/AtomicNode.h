#pragma once
// Node of the lock-free stack, queue and tagged list: a next link and three pointer-sized data
// words. Users that need more put it behind the data words (a job entry adds its group).
//
// The structures change their head with one compare-and-swap of a {node, tag} pair; the tag
// advances with every change so that a node popped and pushed back between another thread's read
// and its compare-and-swap cannot pass for the old head. The pair is 16 bytes (a full pointer and
// a 64-bit tag) and is swapped with the double-width compare-and-swap of libatomic.
//
// Nodes must stay valid memory while any thread may still be reading the structure they left:
// users recycle them through pools and free them only once the structure is idle.

#include "Runtime/Core/BaseTypes.h"

#include <atomic>

class AtomicNode
{
public:
    AtomicNode* Next() const { return m_Next.load(std::memory_order_acquire); }
    void SetNext(AtomicNode* next) { m_Next.store(next, std::memory_order_release); }

    // Data words are atomic because a dequeuing thread may copy them from a node that another
    // thread is already reusing; such a copy is discarded when its compare-and-swap fails.
    void* Data(int index) const { return m_Data[index].load(std::memory_order_relaxed); }
    void SetData(int index, void* value) { m_Data[index].store(value, std::memory_order_relaxed); }

private:
    std::atomic<AtomicNode*> m_Next{nullptr};
    std::atomic<void*> m_Data[3] = {};
};

struct alignas(16) TaggedNodePointer
{
    AtomicNode* node;
    UInt64 tag;

    bool operator==(const TaggedNodePointer& other) const { return node == other.node && tag == other.tag; }
};

typedef std::atomic<TaggedNodePointer> AtomicTaggedNodePointer;
