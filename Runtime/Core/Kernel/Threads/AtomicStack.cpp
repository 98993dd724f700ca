#include "Runtime/Core/Kernel/Threads/AtomicStack.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    TaggedNodePointer top = m_Top.load();
    do
    {
        last->SetNext(top.node);
    } while (!m_Top.compare_exchange_weak(top, TaggedNodePointer{first, top.tag + 1}));
}

AtomicNode* AtomicStack::Pop()
{
    // Idle threads poll empty stacks: a look at the node alone costs no shared write.
    if (m_Top.LoadNode() == nullptr)
        return nullptr;
    TaggedNodePointer top = m_Top.load();
    while (top.node != nullptr)
    {
        // The node may be popped and reused meanwhile; then the tag has moved and the swap fails.
        AtomicNode* next = top.node->Next();
        if (m_Top.compare_exchange_weak(top, TaggedNodePointer{next, top.tag + 1}))
            return top.node;
    }
    return nullptr;
}

AtomicNode* AtomicStack::PopAll()
{
    TaggedNodePointer top = m_Top.load();
    while (top.node != nullptr)
    {
        if (m_Top.compare_exchange_weak(top, TaggedNodePointer{nullptr, top.tag + 1}))
            return top.node;
    }
    return nullptr;
}

bool AtomicStack::IsEmpty() const
{
    return m_Top.LoadNode() == nullptr;
}

UInt64 AtomicStack::GetTag() const
{
    return m_Top.LoadTag();
}

AtomicStack* CreateAtomicStack()
{
    return ORVEX_NEW(AtomicStack, kMemThread)();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    ORVEX_DELETE(stack, kMemThread);
}
