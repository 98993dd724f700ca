#pragma once
// EventDispatch delivers one UI event to the components of a game object that implement the
// kind's receiver interface, and answers the searches up the parent chain that decide which object
// receives a press, a click, a drag or a scroll. Only active objects and enabled behaviours receive
// (a component that is not a behaviour always does). A receiver that raises is logged and delivery
// goes on with the next one.
//   EventDispatch::Execute(target, info, UIEventKind::Click);
//   GameObject* pressed = EventDispatch::ExecuteUpHierarchy(hit, info, UIEventKind::PointerDown);
//   GameObject* dragged = EventDispatch::GetReceiverInParents<IDragReceiver>(hit);
//
// Delivery allocates nothing once warm: receiver and component lists come from pools, and the
// list that gathers parent chains is shared by all calls (a delivery from inside a receiver that
// gathers another chain replaces its contents).

#include "Scripts/UI/EventSystems/EventInfos.h"
#include "Scripts/UI/EventSystems/Recyclers.h"

namespace OrvexEngine
{
namespace EventSystems
{
// How Execute calls the one method of a kind's receiver interface: the payload is checked to be of
// the kind's payload class first.
struct EventInvoker
{
    UIEventKind kind;
    const char* methodName;
    Kestro::Class* (*receiverClass)();
    Kestro::Class* (*payloadClass)();

    // Raises ArgumentException for a payload of another class (NullReferenceException for none),
    // and passes on what the receiver raises.
    void Invoke(Kestro::Object* receiver, SystemEventInfo* info) const;
};

struct EventDispatch : Kestro::Object
{
    static const EventInvoker& Invoker(UIEventKind kind);

    // Delivers to every receiver on the target; true when at least one was found (one that raised
    // counts).
    static bool Execute(GameObject* target, SystemEventInfo* info, const EventInvoker& invoker);
    static bool Execute(GameObject* target, SystemEventInfo* info, UIEventKind kind)
    {
        return Execute(target, info, Invoker(kind));
    }
    // Delivers to the first object of the root's parent chain (root first) that has a receiver;
    // that object, or none.
    static GameObject* ExecuteUpHierarchy(GameObject* root, SystemEventInfo* info, UIEventKind kind);
    // The first object of the chain (object first) with an enabled receiver of the interface.
    static GameObject* GetReceiverInParents(GameObject* object, Kestro::Class* receiverClass);
    template<typename Receiver>
    static GameObject* GetReceiverInParents(GameObject* object)
    {
        return GetReceiverInParents(object, Kestro::ClassOf<Receiver*>());
    }
    static bool CanReceive(GameObject* object, Kestro::Class* receiverClass);
    template<typename Receiver>
    static bool CanReceive(GameObject* object)
    {
        return CanReceive(object, Kestro::ClassOf<Receiver*>());
    }
    // Appends the object's receivers of the interface (none for none or an inactive object); a
    // null list raises ArgumentNullException.
    static void CollectReceivers(GameObject* object, Kestro::Class* receiverClass, Kestro::ListRef<Component*> results);
    static bool IsDeliverable(Component* component, Kestro::Class* receiverClass);
    // The payload when it is of the class; ArgumentException otherwise, NullReferenceException for
    // none.
    static SystemEventInfo* CheckInfoType(SystemEventInfo* info, Kestro::Class* payloadClass);
    // The root's transform and each parent up to the top (cleared first; empty for none).
    static void BuildParentChain(GameObject* root, Kestro::ListRef<Transform*> chain);

    static UI::ObjectRecycler* s_ReceiverLists;
    static Kestro::ListRef<Transform*> s_Chain;

private:
    static UI::ObjectRecycler* ReceiverLists();
    static Kestro::ListRef<Transform*> Chain();
};
} // namespace EventSystems
} // namespace OrvexEngine
