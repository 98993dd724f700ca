// The name-based messages of game objects (declared with the component queries that the same
// script-facing classes call).

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Mono/ComponentQueries.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <algorithm>
#include <unordered_set>

namespace game_object_messages_detail
{
typedef std::unordered_set<SInt32, std::hash<SInt32>, std::equal_to<SInt32>, LabelledAllocator<SInt32, kMemTempAlloc>>
    InstanceIDSet;

bool Contains(const dynamic_array<SInt32>& instanceIDs, SInt32 instanceID)
{
    return std::find(instanceIDs.begin(), instanceIDs.end(), instanceID) != instanceIDs.end();
}

// Marks the game object handled; false when it was already.
bool FirstVisit(InstanceIDSet& visited, SInt32 instanceID)
{
    return visited.insert(instanceID).second;
}
} // namespace game_object_messages_detail

bool SendMessageToGameObject(Orvex::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    using namespace game_object_messages_detail;
    if (methodName == nullptr || !gameObject.IsActiveInHierarchy())
        return false;
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // Each script component is called once, in list order. A call may add or remove components:
    // when the one just called no longer stands at its index, the list is read again from the start
    // and those already called are passed over.
    dynamic_array<SInt32> called(kMemTempAlloc);
    bool reread = false;
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        if (gameObject.GetComponentClassIDAtIndex(index) != ClassID(MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(index));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        const SInt32 behaviourID = behaviour->GetInstanceID();
        if (reread && Contains(called, behaviourID))
            continue;
        ScriptingMethodPtr method = behaviour->FindMethod(methodName);
        if (method == nullptr)
            continue;
        called.push_back(behaviourID);
        behaviour->InvokeMethodOrCoroutineChecked(method, argument);
        received = true;
        if (Object::IDToPointer(gameObjectID) == nullptr)
            return true;
        const Orvex::Component* standing =
            index < gameObject.GetComponentCount() ? gameObject.GetComponentPtrAtIndex(index) : nullptr;
        if (standing == nullptr || standing->GetInstanceID() != behaviourID)
        {
            reread = true;
            index = -1;
        }
    }
    return received;
}

bool BroadcastMessageToGameObject(Orvex::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    using namespace game_object_messages_detail;
    // Depth first with an explicit list of instance IDs: a call may destroy any object of the
    // hierarchy, and hierarchies may be very deep. Each game object is reached once, also when a
    // call moves it to a place the walk has still to visit.
    bool received = false;
    InstanceIDSet visited;
    dynamic_array<SInt32> pending(kMemTempAlloc);
    pending.push_back(gameObject.GetInstanceID());
    dynamic_array<SInt32> children(kMemTempAlloc);
    TransformWalkBound bound;
    while (!pending.empty() && bound.Step())
    {
        const SInt32 currentID = pending.back();
        pending.pop_back();
        Orvex::GameObject* current = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(currentID));
        if (current == nullptr || !FirstVisit(visited, currentID))
            continue;
        received |= SendMessageToGameObject(*current, methodName, argument);
        current = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(currentID));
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
    using namespace game_object_messages_detail;
    // The chain is read again after each call; a game object that a call moved above the one just
    // reached is passed over the second time, so the walk ends however the calls rearrange it.
    bool received = false;
    InstanceIDSet visited;
    SInt32 currentID = gameObject.GetInstanceID();
    TransformWalkBound bound;
    while (Orvex::GameObject* current = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(currentID)))
    {
        if (!bound.Step())
            break;
        if (FirstVisit(visited, currentID))
        {
            received |= SendMessageToGameObject(*current, methodName, argument);
            current = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(currentID));
        }
        const Transform* transform = current != nullptr ? current->QueryTransform() : nullptr;
        const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        const Orvex::GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        if (parentObject == nullptr)
            break;
        currentID = parentObject->GetInstanceID();
    }
    return received;
}
