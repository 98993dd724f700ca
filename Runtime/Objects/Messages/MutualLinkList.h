#pragma once
// Links between objects that both sides know about, so that either side can drop them at once:
// animation clips and the players using them, playables and their outputs.
//
// A MutualLinkList sits in an object and holds its links. Link(a, b) stores one entry in each list,
// each with the position of its twin in the other list, so removing a link is constant time on
// both sides. A SingleLink is the one-sided form: a holder linked to at most one list, whose entry
// there points back at the holder (back index -1).
//   MutualLinkList::Link(clip.m_Users, animation.m_Clips);
//   binding.m_Clip.Set(clip.m_Users);       // a holder of one link
//   MutualLinkList::SendMessageToAll(clip.m_Users, kDidModifyAnimationClip, data);
// Destroying either side (or Clear) removes its links from its partners. Main thread only.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <algorithm>

class Object;
class SingleLink;
struct MessageData;
struct MessageDescriptor;

class MutualLinkList
{
public:
    // owner: the object messages to this list's side reach (null when none are sent).
    explicit MutualLinkList(Object* owner = nullptr) : m_Owner(owner), m_Entries(kMemBaseObject) {}
    ~MutualLinkList() { Clear(*this); }
    MutualLinkList(const MutualLinkList&) = delete;
    MutualLinkList& operator=(const MutualLinkList&) = delete;

    static void Link(MutualLinkList& a, MutualLinkList& b);
    // Removes the entry at the position (its twin is the caller's to remove, or gone already).
    static void RemoveAt(MutualLinkList& list, int position);
    // Unlinks every partner and frees the entries.
    static void Clear(MutualLinkList& list);
    // Sends the message to every partner's object, from the last entry to the first; partners may
    // unlink (themselves or others) while handling it.
    static void SendMessageToAll(MutualLinkList& list, const MessageDescriptor& message, MessageData& data);
    // What SendMessageToAll does, with any visit of each partner's object.
    template<typename Visit>
    static void ForEachPartnerFromLast(MutualLinkList& list, Visit&& visit);

    int Count() const { return int(m_Entries.size()); }
    Object* GetOwner() const { return m_Owner; }
    // The object of the partner at the position.
    Object* GetPartnerObject(int position) const;

private:
    friend class SingleLink;
    // partner: the partner's MutualLinkList, or its SingleLink when backIndex is -1.
    struct Entry
    {
        void* partner;
        SInt32 backIndex;
    };

    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};

class SingleLink
{
public:
    explicit SingleLink(Object* holder = nullptr) : m_Holder(holder) {}
    ~SingleLink() { Clear(); }
    SingleLink(const SingleLink&) = delete;
    SingleLink& operator=(const SingleLink&) = delete;

    // Links this holder to the list, first unlinking it from the list it was linked to.
    void Set(MutualLinkList& owner);
    void Clear();

    bool IsLinked() const { return m_Owner != nullptr; }
    MutualLinkList* GetOwner() const { return m_Owner; }
    int GetIndex() const { return m_Index; }
    Object* GetHolder() const { return m_Holder; }

private:
    friend class MutualLinkList;
    Object* m_Holder;
    MutualLinkList* m_Owner = nullptr;
    SInt32 m_Index = -1;
};

template<typename Visit>
void MutualLinkList::ForEachPartnerFromLast(MutualLinkList& list, Visit&& visit)
{
    // The next position is below the one visited and below the count as it now stands.
    for (int position = list.Count(); position > 0;)
    {
        visit(list.GetPartnerObject(position - 1));
        position = std::min(list.Count(), position - 1);
    }
}
