#include "Scripts/UI/EventSystems/EventDispatch.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Invoke.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/UI/EventSystems/UIImage.h"

namespace OrvexEngine
{
namespace EventSystems
{
UI::ObjectRecycler* EventDispatch::s_ReceiverLists = nullptr;
Kestro::ListRef<Transform*> EventDispatch::s_Chain;

namespace
{
// The gathered parent chains start with room for this many transforms.
constexpr std::int32_t kChainCapacity = 30;

template<typename T>
Kestro::Class* ClassOfReference()
{
    return Kestro::ClassOf<T*>();
}

// clang-format off
const EventInvoker s_Invokers[kUIEventKindCount] = {
#define ORVEX_UI_EVENT_INVOKER(id, kind, receiver, method, payload) \
    {UIEventKind::kind, #method, &ClassOfReference<receiver>, &ClassOfReference<payload>},
    ORVEX_UI_EVENT_KINDS(ORVEX_UI_EVENT_INVOKER)
#undef ORVEX_UI_EVENT_INVOKER
};
// clang-format on
} // namespace

void EventInvoker::Invoke(Kestro::Object* receiver, SystemEventInfo* info) const
{
    SystemEventInfo* checked = EventDispatch::CheckInfoType(info, payloadClass());
    Kestro::Method* method = receiverClass()->FindMethod(methodName, 1);
    void* arguments[] = {checked};
    Kestro::Exception* exception = nullptr;
    Kestro::Invoke(method, receiver, arguments, &exception);
    if (exception != nullptr)
        Kestro::Raise(exception);
}

const EventInvoker& EventDispatch::Invoker(UIEventKind kind)
{
    return s_Invokers[static_cast<std::int32_t>(kind)];
}

UI::ObjectRecycler* EventDispatch::ReceiverLists()
{
    if (s_ReceiverLists == nullptr)
        s_ReceiverLists =
            UI::ObjectRecycler::New(UI::ObjectRecycler::Factory::New([] {
                                        return static_cast<Kestro::Object*>(Kestro::ListRef<Component*>::New().Get());
                                    }),
                                    nullptr, UI::ObjectRecycler::Action::New([](Kestro::Object* list) {
                                        Kestro::ListRef<Component*>(static_cast<Kestro::ListObject*>(list)).Clear();
                                    }));
    return s_ReceiverLists;
}

Kestro::ListRef<Transform*> EventDispatch::Chain()
{
    if (!s_Chain)
        s_Chain = Kestro::ListRef<Transform*>::New(kChainCapacity);
    return s_Chain;
}

bool EventDispatch::Execute(GameObject* target, SystemEventInfo* info, const EventInvoker& invoker)
{
    UI::ObjectRecycler* pool = ReceiverLists();
    Kestro::ListRef<Component*> receivers = Kestro::ListRef<Component*>(static_cast<Kestro::ListObject*>(pool->Take()));
    CollectReceivers(target, invoker.receiverClass(), receivers);
    const std::int32_t count = receivers.Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Component* receiver = receivers.GetAt(i);
        Kestro::Exception* exception = Kestro::CatchExceptions([&] { invoker.Invoke(receiver, info); });
        if (exception != nullptr)
            Debug::LogExceptionWithContext(exception, receiver);
    }
    pool->Give(receivers.Get());
    return count > 0;
}

GameObject* EventDispatch::ExecuteUpHierarchy(GameObject* root, SystemEventInfo* info, UIEventKind kind)
{
    Kestro::ListRef<Transform*> chain = Chain();
    BuildParentChain(root, chain);
    // The count is read again at every step: a receiver may gather another chain into the list.
    for (std::int32_t i = 0; i < chain.Count(); ++i)
    {
        GameObject* gameObject = chain.GetAt(i)->get_gameObject();
        if (Execute(gameObject, info, kind))
            return gameObject;
    }
    return nullptr;
}

GameObject* EventDispatch::GetReceiverInParents(GameObject* object, Kestro::Class* receiverClass)
{
    if (!OrvexEngine::Object::op_Implicit(object))
        return nullptr;
    for (Transform* transform = object->get_transform(); OrvexEngine::Object::op_Implicit(transform);
         transform = transform->get_parent())
    {
        GameObject* gameObject = transform->get_gameObject();
        if (CanReceive(gameObject, receiverClass))
            return gameObject;
    }
    return nullptr;
}

bool EventDispatch::CanReceive(GameObject* object, Kestro::Class* receiverClass)
{
    UI::ObjectRecycler* pool = ReceiverLists();
    Kestro::ListRef<Component*> receivers = Kestro::ListRef<Component*>(static_cast<Kestro::ListObject*>(pool->Take()));
    CollectReceivers(object, receiverClass, receivers);
    const std::int32_t count = receivers.Count();
    pool->Give(receivers.Get());
    return count != 0;
}

void EventDispatch::CollectReceivers(GameObject* object, Kestro::Class* receiverClass,
                                     Kestro::ListRef<Component*> results)
{
    if (!results)
        Kestro::Raise<Kestro::ArgumentNullException>("results");
    if (!OrvexEngine::Object::op_Implicit(object) || !object->get_activeInHierarchy())
        return;
    Kestro::ListRef<Component*> components = UI::ListRecycler<Component*>::Take();
    object->GetComponents<Component>(components);
    for (Component* component : components)
        if (IsDeliverable(component, receiverClass))
            results.Add(component);
    UI::ListRecycler<Component*>::Give(components);
}

bool EventDispatch::IsDeliverable(Component* component, Kestro::Class* receiverClass)
{
    if (component == nullptr || !component->GetClass()->IsSubclassOf(receiverClass))
        return false;
    if (component->GetClass()->IsSubclassOf(Kestro::ClassOf<Behaviour*>()))
        return static_cast<Behaviour*>(component)->get_isActiveAndEnabled();
    return true;
}

SystemEventInfo* EventDispatch::CheckInfoType(SystemEventInfo* info, Kestro::Class* payloadClass)
{
    if (info == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    if (!info->GetClass()->IsSubclassOf(payloadClass))
        Kestro::Raise<Kestro::ArgumentException>("Invalid type: " + info->GetClass()->GetFullName() +
                                                 " passed to event expecting " + payloadClass->GetFullName());
    return info;
}

void EventDispatch::BuildParentChain(GameObject* root, Kestro::ListRef<Transform*> chain)
{
    chain.Clear();
    if (!OrvexEngine::Object::op_Implicit(root))
        return;
    for (Transform* transform = root->get_transform(); OrvexEngine::Object::op_Implicit(transform);
         transform = transform->get_parent())
        chain.Add(transform);
}
} // namespace EventSystems
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::EventSystems::EventDispatch, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::EventSystems::kEventSystemsNamespace, "EventDispatch")
{
    using OrvexEngine::EventSystems::EventDispatch;
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("s_ReceiverLists", &EventDispatch::s_ReceiverLists, Kestro::kFieldPrivate);
    c.StaticField("s_Chain", &EventDispatch::s_Chain, Kestro::kFieldPrivate);
}
