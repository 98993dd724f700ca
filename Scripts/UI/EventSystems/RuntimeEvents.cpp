#include "Scripts/UI/EventSystems/RuntimeEvents.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/UI/EventSystems/EventInfos.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace EventSystems
{
namespace
{
template<typename Event>
Event* NewRuntimeEvent()
{
    auto* event = static_cast<Event*>(Kestro::Object::New(Kestro::ClassOf<Event*>()));
    event->Ctor();
    return event;
}
} // namespace

TriggerCallback* TriggerCallback::New()
{
    return NewRuntimeEvent<TriggerCallback>();
}
} // namespace EventSystems

namespace UI
{
ColorTransitionCallback* ColorTransitionCallback::New()
{
    return EventSystems::NewRuntimeEvent<ColorTransitionCallback>();
}

FloatTransitionCallback* FloatTransitionCallback::New()
{
    return EventSystems::NewRuntimeEvent<FloatTransitionCallback>();
}
} // namespace UI
} // namespace OrvexEngine

#define ORVEX_UI_RUNTIME_EVENT_CLASS(Type, namespaceName, name)                                  \
    KESTRO_CLASS(Type, Kestro::Object, OrvexEngine::EventSystems::kUIImage, namespaceName, name) \
    {                                                                                            \
        c.Flags(Kestro::kClassSerializable);                                                     \
        c.Field("m_Listeners", &Type::m_Listeners, Kestro::kFieldPrivate);                       \
        c.Constructor<&Type::Ctor>();                                                            \
        c.Method<&Type::AddListener>("AddListener");                                             \
        c.Method<&Type::RemoveListener>("RemoveListener");                                       \
        c.Method<&Type::RemoveAllListeners>("RemoveAllListeners");                               \
        c.Method<&Type::Invoke>("Invoke");                                                       \
    }

ORVEX_UI_RUNTIME_EVENT_CLASS(OrvexEngine::EventSystems::TriggerCallback,
                             OrvexEngine::EventSystems::kEventSystemsNamespace, "TriggerCallback")
ORVEX_UI_RUNTIME_EVENT_CLASS(OrvexEngine::UI::ColorTransitionCallback, OrvexEngine::UI::kUINamespace,
                             "ColorTransitionCallback")
ORVEX_UI_RUNTIME_EVENT_CLASS(OrvexEngine::UI::FloatTransitionCallback, OrvexEngine::UI::kUINamespace,
                             "FloatTransitionCallback")
