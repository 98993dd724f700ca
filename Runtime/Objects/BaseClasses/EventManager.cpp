/*
 * Keeps the event callbacks of each Object as a singly linked list whose nodes come from one
 * shared pool. The object holds the head of its list, while the EventManager hands out and takes
 * back the nodes, so it must exist before a callback is added or removed. New entries go to the
 * front, so callbacks run newest first.
 */
#include "Runtime/Objects/BaseClasses/EventManager.h"

#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"

namespace
{
RuntimeStatic<EventManager> s_EventManager("EventManager", "Objects", kMemManager,
                                           kRuntimeStaticCreateOnRuntimeInitialize, 0);
}

EventManager::EventManager() : m_Pool(true, "EventManager", sizeof(EventEntry), 4096, kMemPoolAlloc, 16) {}

EventEntry* EventManager::AllocateEntry(ObjectEventCallback callback, void* userData, EventEntry* next)
{
    void* block = m_Pool.Allocate();
    return block ? new (block) EventEntry{userData, next, callback} : nullptr;
}

void EventManager::FreeEntry(EventEntry* entry)
{
    m_Pool.Deallocate(entry);
}

void EventManager::FreeList(EventEntry* first)
{
    while (first != nullptr)
    {
        // Read before the entry goes back to the pool, since its memory must not be touched
        // afterwards.
        EventEntry* next = first->next;
        FreeEntry(first);
        first = next;
    }
}

EventManager& GetEventManager()
{
    return s_EventManager.Get();
}

void Object::AddEventCallback(ObjectEventCallback callback, void* userData)
{
    // A failed allocation (logged by the pool) keeps the list as it was.
    if (EventEntry* entry = GetEventManager().AllocateEntry(callback, userData, m_EventList))
        m_EventList = entry;
}

void Object::RemoveEventCallback(ObjectEventCallback callback, void* userData)
{
    // Walks the pointers that lead to the entries, so unlinking the first entry, held by
    // m_EventList, works like unlinking a later one. Only the newest match goes: a pair added
    // twice needs two removals.
    for (EventEntry** link = &m_EventList; *link != nullptr; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            GetEventManager().FreeEntry(entry);
            return;
        }
    }
}

bool Object::HasEventCallback(ObjectEventCallback callback, void* userData) const
{
    for (const EventEntry* entry = m_EventList; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEventCallbacks(int eventKind)
{
    // The next entry is read before the callback runs: a callback may remove its own entry.
    EventEntry* entry = m_EventList;
    while (entry != nullptr)
    {
        EventEntry* next = entry->next;
        entry->callback(entry->userData, this, eventKind);
        entry = next;
    }
}
