#pragma once
// EventTrigger: a component that receives every kind of UI event and forwards each to the
// callbacks of its entries of that kind, in list order.
//   TriggerEntry* entry = TriggerEntry::New();
//   entry->m_Kind = UIEventKind::PointerEnter;
//   entry->m_Callback->AddListener(...);
//   trigger->get_triggers().Add(entry);

#include "Scripts/UI/EventSystems/EventInfos.h"
#include "Scripts/UI/EventSystems/RuntimeEvents.h"

namespace OrvexEngine
{
namespace EventSystems
{
struct TriggerEntry : Kestro::Object
{
    UIEventKind m_Kind;
    TriggerCallback* m_Callback;

    // Kind Click, with a callback of its own.
    void Ctor();
    static TriggerEntry* New();
};

struct EventTrigger : MonoBehaviour
{
    Kestro::ListRef<TriggerEntry*> m_Triggers;

    static constexpr const char kDelegatesDeprecation[] = "Please use triggers instead (OrvexUpgradable) -> triggers";

    // Made empty on the first read when missing.
    Kestro::ListRef<TriggerEntry*> get_triggers();
    void set_triggers(Kestro::ListRef<TriggerEntry*> triggers) { m_Triggers = triggers; }
    // Deprecated (at error level) alias of triggers.
    Kestro::ListRef<TriggerEntry*> get_delegates() { return get_triggers(); }
    void set_delegates(Kestro::ListRef<TriggerEntry*> triggers) { m_Triggers = triggers; }
    // Runs the callbacks of the entries of the kind, in list order.
    void Forward(UIEventKind kind, SystemEventInfo* info);

#define ORVEX_UI_TRIGGER_RECEIVER(id, kind, receiver, method, payload) \
    void method(payload* info)                                         \
    {                                                                  \
        Forward(UIEventKind::kind, info);                              \
    }
    ORVEX_UI_EVENT_KINDS(ORVEX_UI_TRIGGER_RECEIVER)
#undef ORVEX_UI_TRIGGER_RECEIVER
};
} // namespace EventSystems
} // namespace OrvexEngine
