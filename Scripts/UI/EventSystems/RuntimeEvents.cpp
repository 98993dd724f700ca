/*
 * Creates the UI's one-argument events and describes their classes to the script runtime. The
 * three New functions share one helper that allocates the object, gives it its argument array and
 * then constructs it. The class descriptions follow, with the generic call and event forms over
 * SystemEventInfo ahead of the concrete events.
 */
#include "Scripts/UI/EventSystems/RuntimeEvents.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace EventSystems
{
namespace
{
// A new event of the class with its one-argument invocation array, constructed.
template<typename Event>
Event* NewOneArgumentEvent()
{
    auto* event = static_cast<Event*>(Kestro::Object::New(Kestro::ClassOf<Event*>()));
    // One slot for the single argument, in place before Ctor runs. Creating an event without this
    // helper would leave out this step.
    event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(1);
    event->Ctor();
    return event;
}
} // namespace

TriggerCallback* TriggerCallback::New()
{
    return NewOneArgumentEvent<TriggerCallback>();
}
} // namespace EventSystems

namespace UI
{
ColorTransitionCallback* ColorTransitionCallback::New()
{
    // The helper sits in an unnamed namespace inside EventSystems, so it can be named through
    // EventSystems from here, but only within this source file.
    return EventSystems::NewOneArgumentEvent<ColorTransitionCallback>();
}

FloatTransitionCallback* FloatTransitionCallback::New()
{
    return EventSystems::NewOneArgumentEvent<FloatTransitionCallback>();
}
} // namespace UI
} // namespace OrvexEngine

namespace
{
using OrvexEngine::EventSystems::SystemEventInfo;
using TriggerCall = OrvexEngine::Events::ListenerCallT<SystemEventInfo*>;
using TriggerEvent = OrvexEngine::Events::PersistentEventT<SystemEventInfo*>;
// For fields that hold run-time state: they are private and left out of serialization, even where
// the class itself is marked serializable.
constexpr std::uint16_t kTransient = Kestro::kFieldPrivate | Kestro::kFieldNotSerialized;
} // namespace

// The call and event forms over the trigger's payload, which the events library cannot name.
KESTRO_CLASS(TriggerCall, OrvexEngine::Events::ListenerCallBase, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::EventSystems::kEventSystemsNamespace, "ListenerCall`1[SystemEventInfo]")
{
    c.Field("m_Callback", &TriggerCall::m_Callback, kTransient);
    c.Method<&TriggerCall::Invoke>("Invoke", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&TriggerCall::Find>("Find", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

// The 1 in the name is the number of type parameters, as .NET writes generic types, and the
// brackets hold the argument.
KESTRO_CLASS(TriggerEvent, OrvexEngine::Events::PersistentEventBase, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::EventSystems::kEventSystemsNamespace, "PersistentEvent`1[SystemEventInfo]")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_InvokeArray", &TriggerEvent::m_InvokeArray, kTransient);
    c.Method<&TriggerEvent::AddListener>("AddListener");
    c.Method<&TriggerEvent::RemoveListener>("RemoveListener");
    c.Method<&TriggerEvent::Invoke>("Invoke");
}

// Fits events that add no members to their base: the body sets only the serializable flag. The
// preprocessor splits arguments at commas, even inside angle brackets, so a base with two template
// arguments would need an alias first.
#define ORVEX_UI_PERSISTENT_EVENT_CLASS(Type, Base, namespaceName, name)               \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, namespaceName, name) \
    {                                                                                  \
        c.Flags(Kestro::kClassSerializable);                                           \
    }

// The base is the alias described above, so AddListener, RemoveListener and Invoke are registered
// there and not repeated.
ORVEX_UI_PERSISTENT_EVENT_CLASS(OrvexEngine::EventSystems::TriggerCallback, TriggerEvent,
                                OrvexEngine::EventSystems::kEventSystemsNamespace, "TriggerCallback")
ORVEX_UI_PERSISTENT_EVENT_CLASS(OrvexEngine::UI::ColorTransitionCallback,
                                OrvexEngine::Events::PersistentEventT<OrvexEngine::Color>,
                                OrvexEngine::UI::kUINamespace, "ColorTransitionCallback")
ORVEX_UI_PERSISTENT_EVENT_CLASS(OrvexEngine::UI::FloatTransitionCallback, OrvexEngine::Events::PersistentEventT<float>,
                                OrvexEngine::UI::kUINamespace, "FloatTransitionCallback")
