/*
 * Hands out control IDs that stay the same from pass to pass and picks the control that Tab or
 * Shift+Tab moves to. Reset rewinds the lookup but keeps the entries, so GetNext can match the
 * hints of a new pass against those of the last one. The chooser reads the IDs and the flag that
 * Reset sets back to -1 and false, where -1 stands for none recorded.
 */
#include "Runtime/IMGUI/ControlIDList.h"

ControlIDList::ControlIDList()
    : tabState(kTabSearching), firstID(-1), lastID(-1), beforeID(-1), afterID(-1), hasKeyboardControl(false),
      entries(kMemDynamicArray), lookupPosition(0), m_LastReturned(-1)
{
}

void ControlIDList::Reset()
{
    tabState = kTabSearching;
    firstID = lastID = beforeID = afterID = -1;
    hasKeyboardControl = false;
    lookupPosition = 0;
    m_LastReturned = -1;
}

int ControlIDList::GetNext(int hint, bool focusable, int& sharedNextID)
{
    const int count = int(entries.size());
    // With hints 5, 7, 5 and position 0, a request for 7 returns the second entry and moves the
    // position to 2; a second request for 7 finds none and is appended.
    for (int i = lookupPosition; i < count; ++i)
    {
        if (entries[i].hint != hint)
            continue;
        lookupPosition = i + 1;
        if (entries[i].id != 0)
        {
            m_LastReturned = i;
            return entries[i].id;
        }
        break;
    }
    const int id = sharedNextID++;
    entries.push_back(Entry{hint, id, focusable, Rectf(-1.0F, -1.0F, -1.0F, -1.0F)});
    lookupPosition = int(entries.size());
    m_LastReturned = lookupPosition - 1;
    return id;
}

ControlIDList::Entry* ControlIDList::GetLastReturned()
{
    return m_LastReturned >= 0 && m_LastReturned < int(entries.size()) ? &entries[m_LastReturned] : nullptr;
}

int ChooseNextKeyboardControl(ControlIDList* const* lists, int count, bool forward)
{
    if (count <= 0)
        return 0;
    int current = -1;
    for (int i = 0; i < count; ++i)
    {
        if (lists[i]->hasKeyboardControl)
        {
            current = i;
            break;
        }
    }
    if (forward)
    {
        if (current != -1 && lists[current]->afterID != -1)
            return lists[current]->afterID;
        const int start = current != -1 ? (current + 1) % count : 0;
        for (int step = 0; step < count; ++step)
        {
            const ControlIDList* list = lists[(start + step) % count];
            if (list->firstID != -1)
                return list->firstID;
        }
        return 0;
    }
    if (current != -1 && lists[current]->beforeID != -1)
        return lists[current]->beforeID;
    if (current != -1)
    {
        // From list 0 of 3 the search visits 2, then 1, then 0 itself; adding count keeps the
        // remainder from going negative.
        const int start = (current - 1 + count) % count;
        for (int step = 0; step < count; ++step)
        {
            const ControlIDList* list = lists[(start - step + count) % count];
            if (list->lastID != -1)
                return list->lastID;
        }
        return 0;
    }
    // Without a list holding the keyboard control: from the last list back to the first.
    for (int i = count - 1; i >= 0; --i)
    {
        if (lists[i]->lastID != -1)
            return lists[i]->lastID;
    }
    return 0;
}
