/*
 * Keeps paired entries in step while links are added, moved and dropped. Each removal fills the
 * gap with the list's last entry, so positions are not stable and the moved entry's twin must be
 * corrected at once. Set, both Clear functions and the destructors rely on RemoveAt for this.
 */
#include "Runtime/Objects/Messages/MutualLinkList.h"

#include "Runtime/Objects/BaseClasses/Object.h"

void MutualLinkList::Link(MutualLinkList& a, MutualLinkList& b)
{
    // With 2 entries in a and none in b, a[2] stores back index 0 and b[0] stores 2. The second
    // line subtracts 1 because a has already grown.
    a.m_Entries.push_back(Entry{&b, SInt32(b.m_Entries.size())});
    b.m_Entries.push_back(Entry{&a, SInt32(a.m_Entries.size() - 1)});
}

void MutualLinkList::RemoveAt(MutualLinkList& list, int position)
{
    const int last = list.Count() - 1;
    if (position < 0 || position > last)
        return;
    if (position != last)
    {
        const Entry moved = list.m_Entries[last];
        list.m_Entries[position] = moved;
        // The moved entry's twin learns where it now is.
        if (moved.backIndex == -1)
            static_cast<SingleLink*>(moved.partner)->m_Index = position;
        else
            static_cast<MutualLinkList*>(moved.partner)->m_Entries[moved.backIndex].backIndex = position;
    }
    list.m_Entries.pop_back();
}

void MutualLinkList::Clear(MutualLinkList& list)
{
    // Removing twins from the partners may move their entries, which updates the back indices
    // still to be read here.
    for (size_t i = 0; i < list.m_Entries.size(); ++i)
    {
        // Read afresh on each pass, since an earlier removal may have changed this back index.
        const Entry entry = list.m_Entries[i];
        if (entry.backIndex == -1)
        {
            // Reset directly: the holder's own Clear would call RemoveAt on the list being walked.
            SingleLink* holder = static_cast<SingleLink*>(entry.partner);
            holder->m_Owner = nullptr;
            holder->m_Index = -1;
        }
        else
            RemoveAt(*static_cast<MutualLinkList*>(entry.partner), entry.backIndex);
    }
    list.m_Entries.clear_dealloc();
}

Object* MutualLinkList::GetPartnerObject(int position) const
{
    const Entry& entry = m_Entries[position];
    if (entry.backIndex == -1)
        return static_cast<const SingleLink*>(entry.partner)->m_Holder;
    return static_cast<const MutualLinkList*>(entry.partner)->m_Owner;
}

void MutualLinkList::SendMessageToAll(MutualLinkList& list, const MessageDescriptor& message, MessageData& data)
{
    ForEachPartnerFromLast(list, [&](Object* partner) {
        if (partner != nullptr)
            partner->SendMessage(message, data);
    });
}

void SingleLink::Set(MutualLinkList& owner)
{
    // Comes before the size is read, so linking again to the same list still yields the right
    // index.
    Clear();
    m_Owner = &owner;
    m_Index = SInt32(owner.m_Entries.size());
    owner.m_Entries.push_back(MutualLinkList::Entry{this, -1});
}

void SingleLink::Clear()
{
    if (m_Owner == nullptr)
        return;
    MutualLinkList::RemoveAt(*m_Owner, m_Index);
    m_Owner = nullptr;
    m_Index = -1;
}
