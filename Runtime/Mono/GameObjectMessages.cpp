// The name-based messages of game objects (declared with the component queries that the same
// script-facing classes call).

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Mono/ComponentQueries.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

bool SendMessageToGameObject(Orvex::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (methodName == nullptr || !gameObject.IsActiveInHierarchy())
        return false;
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // A call may add or remove components: the list is read anew for each index.
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        if (gameObject.GetComponentClassIDAtIndex(index) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(index));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethodPtr method = behaviour->FindMethod(methodName);
        if (method == nullptr)
            continue;
        behaviour->InvokeMethodOrCoroutineChecked(method, argument);
        received = true;
        if (Object::IDToPointer(gameObjectID) == nullptr)
            return true;
    }
    return received;
}

bool BroadcastMessageToGameObject(Orvex::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    // Depth first with an explicit list of instance IDs: a call may destroy any object of the
    // hierarchy, and hierarchies may be very deep.
    bool received = false;
    dynamic_array<SInt32> pending(kMemTempAlloc);
    pending.push_back(gameObject.GetInstanceID());
    dynamic_array<SInt32> children(kMemTempAlloc);
    while (!pending.empty())
    {
        Orvex::GameObject* current = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(pending.back()));
        pending.pop_back();
        if (current == nullptr)
            continue;
        received |= SendMessageToGameObject(*current, methodName, argument);
        current = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(current->GetInstanceID()));
        const Transform* transform = current != nullptr ? current->QueryTransform() : nullptr;
        if (transform == nullptr)
            continue;
        children.clear();
        for (int child = 0; child < transform->GetChildCount(); ++child)
            if (const Orvex::GameObject* childObject = transform->GetChild(child).GetGameObjectPtr())
                children.push_back(childObject->GetInstanceID());
        for (size_t child = children.size(); child-- > 0;)
            pending.push_back(children[child]);
    }
    return received;
}

bool SendMessageUpwardsFromGameObject(Orvex::GameObject& gameObject, const char* methodName,
                                      ScriptingObjectPtr argument)
{
    bool received = false;
    SInt32 currentID = gameObject.GetInstanceID();
    while (Orvex::GameObject* current = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(currentID)))
    {
        received |= SendMessageToGameObject(*current, methodName, argument);
        current = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(currentID));
        const Transform* transform = current != nullptr ? current->QueryTransform() : nullptr;
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        const Orvex::GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        if (parentObject == nullptr)
            break;
        currentID = parentObject->GetInstanceID();
    }
    return received;
}
