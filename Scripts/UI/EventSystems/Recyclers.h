#pragma once
// Pools that keep the per-event and per-frame paths of the UI free of allocations once warm.
//
// ObjectRecycler: a last-in first-out stack of idle objects of one class. Take pops one (or makes a
// new one) and runs the take action on it; Give runs the give action and keeps the object for the
// next Take. Objects are never destroyed, so totalCreated only grows.
//   ObjectRecycler* pool = ObjectRecycler::Of<PointerEventInfo>(nullptr, nullptr);
//   auto* info = pool->Take<PointerEventInfo>(); ... pool->Give(info);
//
// ListRecycler<T>: one pool of empty lists per element type for the whole process (lists come back
// cleared).
//   Kestro::ListRef<Component*> components = ListRecycler<Component*>::Take();
//   ... ListRecycler<Component*>::Give(components);   // do not use the list afterwards

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct ObjectRecycler : Kestro::Object
{
    typedef Kestro::DelegateRef<Kestro::Object*()> Factory;
    typedef Kestro::DelegateRef<void(Kestro::Object*)> Action;

    Kestro::ListRef<Kestro::Object*> m_Idle;
    Factory m_Factory;
    Action m_TakeAction;
    Action m_GiveAction;
    std::int32_t m_TotalCreated;

    // The factory makes one new object; either action may be null.
    void Ctor(Factory factory, Action takeAction, Action giveAction);
    static ObjectRecycler* New(Factory factory, Action takeAction, Action giveAction);
    // A pool of objects of the script class T, made with T's default construction.
    template<typename T>
    static ObjectRecycler* Of(Action takeAction, Action giveAction)
    {
        return New(Factory::New([] { return Kestro::Object::New(Kestro::ClassOf<T*>()); }), takeAction, giveAction);
    }

    std::int32_t get_totalCreated() { return m_TotalCreated; }
    std::int32_t get_idleCount() { return m_Idle.Count(); }
    std::int32_t get_inUseCount() { return m_TotalCreated - m_Idle.Count(); }

    Kestro::Object* Take();
    template<typename T>
    T* Take()
    {
        return static_cast<T*>(Take());
    }
    // An object that is idle already is refused with an error in the log and stays idle once, so
    // that no two takers ever get it.
    void Give(Kestro::Object* element);
};

// The pool of lists of T, made on first use (the pointer lives in static data, which the collector
// scans).
template<typename T>
struct ListRecycler
{
    static Kestro::ListRef<T> Take() { return Kestro::ListRef<T>(static_cast<Kestro::ListObject*>(Pool()->Take())); }
    static void Give(Kestro::ListRef<T> list) { Pool()->Give(list.Get()); }
    static ObjectRecycler* Pool()
    {
        if (s_Pool == nullptr)
            s_Pool = ObjectRecycler::New(ObjectRecycler::Factory::New([] {
                                             return static_cast<Kestro::Object*>(Kestro::ListRef<T>::New().Get());
                                         }),
                                         nullptr, ObjectRecycler::Action::New([](Kestro::Object* list) {
                                             Kestro::ListRef<T>(static_cast<Kestro::ListObject*>(list)).Clear();
                                         }));
        return s_Pool;
    }

    inline static ObjectRecycler* s_Pool = nullptr;
};
} // namespace UI
} // namespace OrvexEngine
