#include "Runtime/Player/PlayerSceneServices.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/PrintConsole.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Time/Clock.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageDescriptor.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace PlayerSceneServicesDetail
{
const char* const kDestroyedMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectBeingActivated = "Cannot destroy GameObject while it is being activated or deactivated.";
const char* const kComponentBeingActivated = "Cannot destroy Component while GameObject is being activated or deactivated.";
const char* const kTransformRefusal =
    "Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the "
    "game object instead. Destroying the transform component is not allowed.";
const char* const kRectTransformRefusal =
    "Can't destroy RectTransform component of '%s'. If you want to destroy the game object, please call 'Destroy' on "
    "the game object instead. Destroying the RectTransform component is not allowed.";
// Manager-table slot of the physics manager, post-loaded after every single-scene load.
constexpr int kPhysicsManagerSlot = 9;

Orvex::GameObject* FatherGameObject(Orvex::GameObject& gameObject)
{
    Transform* transform = gameObject.QueryTransform();
    Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
    return father != nullptr ? father->GetGameObjectPtr() : nullptr;
}

// Marks the subtree as being destroyed and tells every component, fathers before children.
void MarkSubtree(const dynamic_array<HierarchyStep>& subtree)
{
    for (const HierarchyStep& step : subtree)
    {
        if (!step.leaving)
            step.gameObject->PrepareComponentsForDestroy();
    }
}

// The subtree in destruction order: each child's subtree in sibling order, then the game
// object's components in list order, then the game object.
void CollectSubtree(const dynamic_array<HierarchyStep>& subtree, dynamic_array<Object*>& objects)
{
    for (const HierarchyStep& step : subtree)
    {
        if (!step.leaving)
            continue;
        for (int i = 0; i < step.gameObject->GetComponentCount(); ++i)
        {
            if (Object* component = step.gameObject->GetComponentPtrAtIndex(i))
                objects.push_back(component);
        }
        objects.push_back(step.gameObject);
    }
}

void DestroyGameObject(Orvex::GameObject& gameObject)
{
    gameObject.Deactivate(kDeactivateGameObjectDestroyed);
    dynamic_array<HierarchyStep> subtree(kMemTempAlloc);
    ListHierarchy(gameObject, subtree);
    MarkSubtree(subtree);
    if (Transform* transform = gameObject.QueryTransform())
    {
        if (Transform* father = transform->GetParent())
        {
            transform->RemoveFromParent(false);
            if (Orvex::GameObject* fatherObject = father->GetGameObjectPtr())
            {
                MessageData none;
                fatherObject->SendMessage(kOnTransformChildrenChanged, none);
            }
        }
    }
    // The hooks above may have changed the subtree: it is listed again.
    subtree.clear();
    ListHierarchy(gameObject, subtree);
    dynamic_array<Object*> objects(kMemTempAlloc);
    CollectSubtree(subtree, objects);
    // Children precede their fathers and components their game objects, so no destructor meets
    // an object destroyed before it.
    for (Object* object : objects)
        DestroySingleObject(object);
}

void DestroyComponent(Orvex::Component& component)
{
    Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        component.WillDestroyComponent();
        DestroySingleObject(&component);
        return;
    }
    if (gameObject->IsBeingDestroyed())
    {
        ErrorString(kDestroyedMultipleTimes);
        return;
    }
    if (gameObject->IsActivating())
    {
        ErrorStringObject(kComponentBeingActivated, gameObject);
        return;
    }
    // A game object keeps its transform for as long as it lives.
    const int classID = component.GetClassID();
    if (classID == ClassID(Transform) || classID == ClassID(RectTransform))
    {
        ErrorStringObject(FormatString(classID == ClassID(Transform) ? kTransformRefusal : kRectTransformRefusal,
                                       gameObject->GetName()),
                          &component);
        return;
    }
    const SInt32 instanceID = component.GetInstanceID();
    if (gameObject->IsActiveInHierarchy())
    {
        component.Deactivate(kDeactivateComponentRemoved);
        if (Object::IDToPointer(instanceID) == nullptr)
            return;
    }
    component.WillDestroyComponent();
    if (Object::IDToPointer(instanceID) == nullptr)
        return;
    const int index = gameObject->GetComponentIndex(&component);
    if (index < 0)
        ErrorString("Component Removing internal failure");
    else
        gameObject->RemoveComponentAtIndex(index);
    DestroySingleObject(&component);
}

class PlayerSceneServices final : public IPlayerSceneServices
{
public:
    void DestroyObjectChecked(Object* object) override { ::DestroyObjectChecked(object); }

    void DestroyObjectsBatched(const SInt32* instanceIDs, size_t count) override
    {
        ObjectRegistryLock lock;
        for (size_t i = 0; i < count; ++i)
            DeleteObjectInternal(Object::IDToPointer(instanceIDs[i]));
    }

    void UnloadSceneObjects() override
    {
        const UInt64 start = GetAbsoluteTicks();
        dynamic_array<SInt32> gameObjects(kMemTempAlloc);
        FindInstanceIDsOfType(ClassID(GameObject), gameObjects, true);
        size_t kept = 0;
        for (SInt32 instanceID : gameObjects)
        {
            Object* object = Object::IDToPointer(instanceID);
            if (object != nullptr && !object->IsPersistent() && (object->GetHideFlags() & kHideFlagsSurvivesSceneLoad) == 0)
                gameObjects[kept++] = instanceID;
        }
        gameObjects.resize_uninitialized(kept);

        // Roots first, each with its subtree; then whatever is left.
        for (SInt32 instanceID : gameObjects)
        {
            Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(instanceID));
            Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
            if (gameObject != nullptr && (transform == nullptr || transform->GetParent() == nullptr))
                ::DestroyObjectChecked(gameObject);
        }
        for (SInt32 instanceID : gameObjects)
            ::DestroyObjectChecked(Object::IDToPointer(instanceID));

        GetRuntimeSceneManager().UnloadAllScenes();
        GetGlobalCallbacks().didUnloadSceneObjects.Invoke();
        const float milliseconds = float(double(TicksToNanoseconds(GetAbsoluteTicks() - start)) * 1e-9) * 1000.0f;
        PrintConsole("UnloadTime: %f ms\n", milliseconds);
    }

    void SceneLoadHousekeeping() override
    {
        GetGlobalCallbacks().sceneLoadHousekeeping.Invoke();
        ClearLogOnceMessages();
        if (ScriptingGetRootDomain() != nullptr)
            ScriptingGCCollect();
        if (Object* physics = PeekManagerTable(kPhysicsManagerSlot))
            physics->PostLoad(kPostLoadSceneCreated);
    }

    void BroadcastMessageToAllGameObjects(const MessageDescriptor& message, int argument) override
    {
        dynamic_array<SInt32> gameObjects(kMemTempAlloc);
        FindInstanceIDsOfType(ClassID(GameObject), gameObjects, true);
        for (SInt32 instanceID : gameObjects)
        {
            // A receiver may destroy other game objects: each is looked up when its turn comes.
            Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(instanceID));
            if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            {
                MessageData data = MessageData::Int(argument);
                gameObject->SendMessage(message, data);
            }
        }
    }

    // The time manager has no per-load state yet.
    void DidLoadScene() override {}
};

PlayerSceneServices s_Services;
} // namespace PlayerSceneServicesDetail

void DestroyObjectChecked(Object* object)
{
    using namespace PlayerSceneServicesDetail;
    if (object == nullptr)
        return;
    if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(object))
    {
        if (IsImmediateDestroyDisallowed())
            ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead.",
                              gameObject);
        else if (gameObject->IsBeingDestroyed())
            ErrorString(kDestroyedMultipleTimes);
        else if (gameObject->IsActivating() ||
                 (FatherGameObject(*gameObject) != nullptr && FatherGameObject(*gameObject)->IsActivating()))
            ErrorStringObject(kGameObjectBeingActivated, gameObject);
        else
            DestroyGameObject(*gameObject);
        return;
    }
    if (Orvex::Component* component = CastObjectTo<Orvex::Component>(object))
    {
        if (IsImmediateDestroyDisallowed() && component->GetGameObjectPtr() != nullptr)
        {
            ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                              "animation event callbacks or OnValidate. You must use Destroy instead.",
                              component);
            return;
        }
        DestroyComponent(*component);
        return;
    }
    DestroySingleObject(object);
}

void InstallPlayerSceneServices()
{
    SetIPlayerSceneServices(&PlayerSceneServicesDetail::s_Services);
}

void UninstallPlayerSceneServices()
{
    SetIPlayerSceneServices(nullptr);
}
