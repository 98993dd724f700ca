/*
 * Hands out objects from a stack of idle ones, calls the factory when the stack is empty, and
 * takes objects back after use. Objects in use are not tracked; their number is the total created
 * minus the idle ones, so it holds only while every object given back came from Take of the same
 * pool.
 */
#include "Scripts/UI/EventSystems/Recyclers.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace UI
{
void ObjectRecycler::Ctor(Factory factory, Action takeAction, Action giveAction)
{
    m_Idle = Kestro::ListRef<Kestro::Object*>::New();
    m_Factory = factory;
    m_TakeAction = takeAction;
    m_GiveAction = giveAction;
    m_TotalCreated = 0;
}

ObjectRecycler* ObjectRecycler::New(Factory factory, Action takeAction, Action giveAction)
{
    // Kestro::Object::New is followed by an explicit Ctor, which makes the idle list that Take and
    // Give rely on.
    auto* pool = static_cast<ObjectRecycler*>(Kestro::Object::New(Kestro::ClassOf<ObjectRecycler*>()));
    pool->Ctor(factory, takeAction, giveAction);
    return pool;
}

Kestro::Object* ObjectRecycler::Take()
{
    Kestro::Object* element = nullptr;
    const std::int32_t idle = m_Idle.Count();
    if (idle == 0)
    {
        element = m_Factory();
        // Counts new objects only: two Takes on an empty pool and one Give leave 2 created, 1 idle
        // and 1 in use.
        ++m_TotalCreated;
    }
    else
    {
        // Taking from the end returns the object given back last and shifts no other elements.
        element = m_Idle.GetAt(idle - 1);
        m_Idle.RemoveAt(idle - 1);
    }
    // Runs for new and reused objects alike, after the object has left the idle list.
    if (m_TakeAction)
        m_TakeAction(element);
    return element;
}

void ObjectRecycler::Give(Kestro::Object* element)
{
    // The whole idle stack is searched, not only its top: an object kept twice would later be
    // handed to two takers.
    if (m_Idle.IndexOf(element) >= 0)
    {
        Debug::LogError(Kestro::String::New(
            "Internal error. Trying to give an object back to its pool when it is already released to the pool."));
        return;
    }
    // Runs before the object becomes idle, and not at all for a refused one.
    if (m_GiveAction)
        m_GiveAction(element);
    m_Idle.Add(element);
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::ObjectRecycler, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "ObjectRecycler")
{
    using OrvexEngine::UI::ObjectRecycler;
    c.Field("m_Idle", &ObjectRecycler::m_Idle, Kestro::kFieldPrivate);
    c.Field("m_Factory", &ObjectRecycler::m_Factory, Kestro::kFieldPrivate);
    c.Field("m_TakeAction", &ObjectRecycler::m_TakeAction, Kestro::kFieldPrivate);
    c.Field("m_GiveAction", &ObjectRecycler::m_GiveAction, Kestro::kFieldPrivate);
    c.Field("m_TotalCreated", &ObjectRecycler::m_TotalCreated, Kestro::kFieldPrivate);
    c.Method<&ObjectRecycler::get_totalCreated>("get_totalCreated");
    c.Method<&ObjectRecycler::get_idleCount>("get_idleCount");
    c.Method<&ObjectRecycler::get_inUseCount>("get_inUseCount");
    // Take is overloaded with a template, so the cast selects the plain version.
    c.Method<static_cast<Kestro::Object* (ObjectRecycler::*)()>(&ObjectRecycler::Take)>("Take");
    c.Method<&ObjectRecycler::Give>("Give");
}
