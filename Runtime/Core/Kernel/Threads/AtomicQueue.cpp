#include "Runtime/Core/Kernel/Threads/AtomicQueue.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

AtomicQueue::AtomicQueue(AtomicNode* dummy) : m_Head(TaggedNodePointer{dummy, 0}), m_Tail(dummy)
{
    dummy->SetNext(nullptr);
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->SetNext(nullptr);
    AtomicNode* previous = m_Tail.exchange(last);
    // Until this link is made the chain is invisible to consumers; they see the queue end earlier.
    previous->SetNext(first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    TaggedNodePointer head = m_Head.load();
    for (;;)
    {
        AtomicNode* next = head.node->Next();
        if (next == nullptr)
        {
            // The dummy may have been dequeued and enqueued again since the head was read; only an
            // unchanged head proves the queue empty.
            TaggedNodePointer again = m_Head.load();
            if (again == head)
                return nullptr;
            head = again;
            continue;
        }
        void* data0 = next->Data(0);
        void* data1 = next->Data(1);
        void* data2 = next->Data(2);
        if (m_Head.compare_exchange_weak(head, TaggedNodePointer{next, head.tag + 1}))
        {
            head.node->SetData(0, data0);
            head.node->SetData(1, data1);
            head.node->SetData(2, data2);
            return head.node;
        }
    }
}

bool AtomicQueue::IsEmpty() const
{
    return m_Head.load().node->Next() == nullptr;
}

UInt64 AtomicQueue::GetTag() const
{
    return m_Head.load().tag;
}

AtomicQueue* CreateAtomicQueue()
{
    AtomicNode* dummy = ORVEX_NEW(AtomicNode, kMemThread)();
    return ORVEX_NEW(AtomicQueue, kMemThread)(dummy);
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    ORVEX_DELETE(queue->GetTail(), kMemThread);
    ORVEX_DELETE(queue, kMemThread);
}
