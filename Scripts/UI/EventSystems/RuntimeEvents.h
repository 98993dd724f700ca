#pragma once
// The events the event trigger and the tweens raise: each keeps its listeners (delegates added at
// run time) and calls them in the order they were added. One class per argument type, as the
// trigger's entries and the tweens' records store them.
//   TriggerCallback* callback = TriggerCallback::New();
//   callback->AddListener(TriggerCallback::Listener::Bind<&Panel::OnTriggered>(panel));
//   callback->Invoke(info);

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
namespace EventSystems
{
struct SystemEventInfo;

template<typename Argument>
struct RuntimeEvent : Kestro::Object
{
    typedef Kestro::DelegateRef<void(Argument)> Listener;

    Kestro::ListRef<Listener> m_Listeners;

    void Ctor() { m_Listeners = Kestro::ListRef<Listener>::New(); }
    void AddListener(Listener listener)
    {
        if (!m_Listeners)
            Ctor();
        m_Listeners.Add(listener);
    }
    // The first listener equal to it.
    void RemoveListener(Listener listener)
    {
        if (m_Listeners)
            m_Listeners.Remove(listener);
    }
    void RemoveAllListeners()
    {
        if (m_Listeners)
            m_Listeners.Clear();
    }
    std::int32_t get_listenerCount() { return m_Listeners ? m_Listeners.Count() : 0; }
    // Each listener in turn, over the listeners there are when it starts; what one raises goes on to
    // the caller.
    void Invoke(Argument argument)
    {
        if (!m_Listeners)
            return;
        const std::int32_t count = m_Listeners.Count();
        for (std::int32_t i = 0; i < count && i < m_Listeners.Count(); ++i)
            m_Listeners.GetAt(i)(argument);
    }
};

// The event trigger's per-entry callback.
struct TriggerCallback : RuntimeEvent<SystemEventInfo*>
{
    static TriggerCallback* New();
};
} // namespace EventSystems

namespace UI
{
// The tweens' callbacks: every intermediate colour, or value.
struct ColorTransitionCallback : EventSystems::RuntimeEvent<Color>
{
    static ColorTransitionCallback* New();
};
struct FloatTransitionCallback : EventSystems::RuntimeEvent<float>
{
    static FloatTransitionCallback* New();
};
} // namespace UI
} // namespace OrvexEngine
