#pragma once
// Lock-free stack of AtomicNodes for any number of concurrent pushers and poppers. It does not
// own its nodes and never allocates.

#include "Runtime/Core/Kernel/Threads/AtomicNode.h"

class AtomicStack
{
public:
    constexpr AtomicStack() : m_Top(TaggedNodePointer{nullptr, 0}) {}
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    // Pushes a chain already linked from first to last in one step.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Pop();
    // Takes the whole chain, top first; null when empty.
    AtomicNode* PopAll();
    bool IsEmpty() const;
    UInt64 GetTag() const;

private:
    AtomicTaggedNodePointer m_Top;
};

// A stack on the heap under the label Thread.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
