/*
 * Adds chains without a lock, by compare-exchange on the head and tag together.
 */
#include "Runtime/Core/Kernel/Threads/TaggedList.h"

bool TaggedList::Add(AtomicNode* first, AtomicNode* last, UInt64 expectedTag)
{
    TaggedNodePointer current = m_Word.load();
    while (current.tag == expectedTag)
    {
        // Linked again on each try, since a failed exchange reloads current.
        last->SetNext(current.node);
        if (m_Word.compare_exchange_weak(current, TaggedNodePointer{first, expectedTag}))
            return true;
    }
    return false;
}
