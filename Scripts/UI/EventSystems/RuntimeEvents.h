#pragma once
// The events the event trigger and the tweens raise: persistent events of one argument, so that
// listeners stored with the scene call their targets' methods, followed by the listeners script
// code adds at run time, in the order they were added.
//   TriggerCallback* callback = TriggerCallback::New();
//   callback->AddListener(TriggerCallback::Listener::Bind<&Panel::OnTriggered>(panel));
//   callback->Invoke(info);

#include "Scripts/Engine/Events/PersistentEvents.h"
#include "Scripts/UI/EventSystems/EventInfos.h"

namespace OrvexEngine
{
namespace EventSystems
{
// The event trigger's per-entry callback.
struct TriggerCallback : Events::PersistentEventT<SystemEventInfo*>
{
    typedef Kestro::DelegateRef<void(SystemEventInfo*)> Listener;
    static TriggerCallback* New();
};
} // namespace EventSystems

namespace UI
{
// The tweens' callbacks: every intermediate colour, or value.
struct ColorTransitionCallback : Events::PersistentEventT<Color>
{
    typedef Kestro::DelegateRef<void(Color)> Listener;
    static ColorTransitionCallback* New();
};
struct FloatTransitionCallback : Events::PersistentEventT<float>
{
    typedef Kestro::DelegateRef<void(float)> Listener;
    static FloatTransitionCallback* New();
};
} // namespace UI
} // namespace OrvexEngine
