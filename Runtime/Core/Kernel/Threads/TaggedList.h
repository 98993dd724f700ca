#pragma once
// A chain of AtomicNodes and a tag in one atomically changed word. The owner advances the tag to
// mark phases (the job system keeps a group's version in it); adding succeeds only while the tag
// still has the expected value, so a change of phase makes late additions fail.

#include "Runtime/Core/Kernel/Threads/AtomicNode.h"

class TaggedList
{
public:
    TaggedList() : m_Word(TaggedNodePointer{nullptr, 0}) {}
    TaggedList(const TaggedList&) = delete;
    TaggedList& operator=(const TaggedList&) = delete;

    void Init() { Reset(nullptr, 0); }
    UInt64 Tag() const { return m_Word.LoadTag(); }
    AtomicNode* Peek() const { return m_Word.LoadNode(); }
    TaggedNodePointer Load() const { return m_Word.load(); }

    // Puts the chain first..last in front of the list while the tag equals expectedTag; false as
    // soon as the tag differs (the list is then unchanged).
    bool Add(AtomicNode* first, AtomicNode* last, UInt64 expectedTag);
    // Swaps {head, tag} for {null, tag + 1}: head on success, null when head or tag are stale.
    AtomicNode* Take(AtomicNode* head, UInt64 tag)
    {
        TaggedNodePointer expected{head, tag};
        return m_Word.compare_exchange_strong(expected, TaggedNodePointer{nullptr, tag + 1}) ? head : nullptr;
    }
    // Empties the list and sets the tag; returns the chain it held.
    AtomicNode* Clear(UInt64 newTag) { return m_Word.exchange(TaggedNodePointer{nullptr, newTag}).node; }
    void Reset(AtomicNode* head, UInt64 tag) { m_Word.store(TaggedNodePointer{head, tag}); }
    // Replaces the head and keeps the tag, for an owner that alone may change the list now
    // (other threads may read it); cheaper than Reset.
    void SetHead(AtomicNode* head) { m_Word.StoreNode(head); }

private:
    AtomicTaggedNodePointer m_Word;
};
