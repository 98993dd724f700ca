#pragma once
// Per-object lists of event callbacks: code that keeps a raw pointer to an object registers a
// callback and hears when the object is destroyed (kind 2) or, for some classes, changes. Every
// list belongs to its object (Object::AddEventCallback and friends); the manager only provides
// the entries.

#include "Runtime/Core/Kernel/Memory/PoolAllocator.h"
#include "Runtime/Objects/BaseClasses/Object.h"

struct EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback callback;
};

// The entries come from a pool of fixed-size blocks under the label PoolAlloc.
class EventManager
{
public:
    EventManager();

    EventEntry* AllocateEntry(ObjectEventCallback callback, void* userData, EventEntry* next);
    void FreeEntry(EventEntry* entry);
    // Returns every entry of a list to the manager.
    void FreeList(EventEntry* first);

private:
    PoolAllocator m_Pool;
};

// The process's manager: exists from the runtime initialise registry to its cleanup.
EventManager& GetEventManager();
