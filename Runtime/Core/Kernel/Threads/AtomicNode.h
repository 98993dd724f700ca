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

#include "Runtime/Core/Kernel/BaseTypes.h"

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

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
// The pair as two words read one by one and changed together with one double-width
// compare-and-swap. Loads need no locked instruction (waiting threads read these words in loops,
// and a locked read would make every reader a writer of the cache line): the tag is read before
// and after the node until it did not change, and no user moves a tag back to an earlier value,
// so the pair read is one the word held.
class alignas(16) AtomicTaggedNodePointer
{
public:
    constexpr explicit AtomicTaggedNodePointer(TaggedNodePointer value) : m_Node(value.node), m_Tag(value.tag) {}
    AtomicTaggedNodePointer(const AtomicTaggedNodePointer&) = delete;
    AtomicTaggedNodePointer& operator=(const AtomicTaggedNodePointer&) = delete;

    TaggedNodePointer load() const
    {
        UInt64 tag = m_Tag.load(std::memory_order_acquire);
        for (;;)
        {
            AtomicNode* node = m_Node.load(std::memory_order_acquire);
            const UInt64 again = m_Tag.load(std::memory_order_acquire);
            if (again == tag)
                return TaggedNodePointer{node, tag};
            tag = again;
        }
    }
    AtomicNode* LoadNode() const { return m_Node.load(std::memory_order_acquire); }
    UInt64 LoadTag() const { return m_Tag.load(std::memory_order_acquire); }

    // One locked double-width compare-and-swap, written out so that it inlines into callers
    // compiled without the instruction set flag for it.
    bool compare_exchange_strong(TaggedNodePointer& expected, TaggedNodePointer desired)
    {
        AtomicNode* node = expected.node;
        UInt64 tag = expected.tag;
        bool swapped;
        __asm__ __volatile__("lock cmpxchg16b %1"
                             : "=@ccz"(swapped), "+m"(*this), "+a"(node), "+d"(tag)
                             : "b"(desired.node), "c"(desired.tag)
                             : "memory");
        if (!swapped)
            expected = TaggedNodePointer{node, tag};
        return swapped;
    }
    bool compare_exchange_weak(TaggedNodePointer& expected, TaggedNodePointer desired)
    {
        return compare_exchange_strong(expected, desired);
    }

    TaggedNodePointer exchange(TaggedNodePointer desired)
    {
        TaggedNodePointer current = load();
        while (!compare_exchange_strong(current, desired))
        {
        }
        return current;
    }
    void store(TaggedNodePointer desired) { exchange(desired); }
    // Replaces the node and keeps the tag. Readers see the old or the new node with the same tag,
    // both pairs the word held; a concurrent compare-and-swap is one locked instruction and takes
    // the store either before or after it.
    void StoreNode(AtomicNode* node) { m_Node.store(node, std::memory_order_release); }

private:
    std::atomic<AtomicNode*> m_Node;
    std::atomic<UInt64> m_Tag;
};
#else
// The portable form (and the one ThreadSanitizer understands): one 16-byte atomic.
class AtomicTaggedNodePointer : public std::atomic<TaggedNodePointer>
{
public:
    constexpr explicit AtomicTaggedNodePointer(TaggedNodePointer value) : std::atomic<TaggedNodePointer>(value) {}
    AtomicNode* LoadNode() const { return load().node; }
    UInt64 LoadTag() const { return load().tag; }
    void StoreNode(AtomicNode* node)
    {
        TaggedNodePointer current = load();
        while (!compare_exchange_weak(current, TaggedNodePointer{node, current.tag}))
        {
        }
    }
};
#endif
