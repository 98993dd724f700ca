/*
 * Pairs event kinds with callbacks and runs the matching ones when an event arrives. The receiver
 * methods generated in the header all end in Forward, which reads the list through get_triggers
 * and so never meets a missing one. The two blocks at the end describe both types to the script
 * runtime, using the same event-kind list as the header.
 */
#include "Scripts/UI/EventSystems/EventTrigger.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace EventSystems
{
void TriggerEntry::Ctor()
{
    m_Kind = UIEventKind::Click;
    m_Callback = TriggerCallback::New();
}

TriggerEntry* TriggerEntry::New()
{
    auto* entry = static_cast<TriggerEntry*>(Kestro::Object::New(Kestro::ClassOf<TriggerEntry*>()));
    entry->Ctor();
    return entry;
}

Kestro::ListRef<TriggerEntry*> EventTrigger::get_triggers()
{
    if (!m_Triggers)
        m_Triggers = Kestro::ListRef<TriggerEntry*>::New();
    return m_Triggers;
}

void EventTrigger::Forward(UIEventKind kind, SystemEventInfo* info)
{
    // The pass keeps its own handle on the list, so a callback that calls set_triggers affects the
    // next event, not this one.
    Kestro::ListRef<TriggerEntry*> entries = get_triggers();
    for (std::int32_t i = 0; i < entries.Count(); ++i)
    {
        TriggerEntry* entry = entries.GetAt(i);
        // The list and the entry fields are open to callers, so a null entry or a missing callback
        // is skipped and the rest still run.
        if (entry != nullptr && entry->m_Kind == kind && entry->m_Callback != nullptr)
            entry->m_Callback->Invoke(info);
    }
}
} // namespace EventSystems
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::EventSystems::TriggerEntry, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::EventSystems::kEventSystemsNamespace, "TriggerEntry")
{
    using OrvexEngine::EventSystems::TriggerEntry;
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Kind", &TriggerEntry::m_Kind);
    c.Field("m_Callback", &TriggerEntry::m_Callback);
    c.Constructor<&TriggerEntry::Ctor>();
}

KESTRO_CLASS(OrvexEngine::EventSystems::EventTrigger, OrvexEngine::MonoBehaviour, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::EventSystems::kEventSystemsNamespace, "EventTrigger")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"Event/Event Trigger", 0};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::EventSystems::EventTrigger;
    // The former serialized name "delegates" matches the get_delegates and set_delegates pair
    // below, which works on this same list.
    c.Field("m_Triggers", &EventTrigger::m_Triggers, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<OrvexEngine::SerializeField*>())
        .AddAttribute(Kestro::ClassOf<OrvexEngine::Serialization::FormerlySerializedAsAttribute*>(), "delegates");
    c.Method<&EventTrigger::get_triggers>("get_triggers");
    c.Method<&EventTrigger::set_triggers>("set_triggers");
    c.Method<&EventTrigger::get_delegates>("get_delegates");
    c.Method<&EventTrigger::set_delegates>("set_delegates");
// Each event kind yields one interface and one virtual method, registered under its C++ name
// through #method.
#define ORVEX_UI_TRIGGER_IMPLEMENTS(id, kind, receiver, method, payload) \
    c.Implements<OrvexEngine::EventSystems::receiver>();                 \
    c.Method<&EventTrigger::method>(#method, Kestro::kMethodPublic | Kestro::kMethodVirtual);
    ORVEX_UI_EVENT_KINDS(ORVEX_UI_TRIGGER_IMPLEMENTS)
#undef ORVEX_UI_TRIGGER_IMPLEMENTS
}
