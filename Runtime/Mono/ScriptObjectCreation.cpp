/*
 * Creates script objects from code and destroys objects at once or after a delay. Both creation
 * functions make a free MonoBehaviour, give it a class or script and then wake it; an object that
 * script code made with a plain new gets its behaviour afterwards. Delayed destruction disables
 * the affected behaviours first when the delay is zero, then queues a call that ends in
 * DestroyObjectImmediate. Script code can run in the middle of these steps and destroy the objects
 * involved, so the code keeps instance IDs across such calls and looks the object up again before
 * using it.
 */
#include "Runtime/Mono/ScriptObjectCreation.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"

#include <cstring>
#include <string>

namespace script_object_creation_detail
{
MonoBehaviour* NewFreeBehaviour()
{
    return static_cast<MonoBehaviour*>(
        Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
}

// Initialises the new object and wakes it (Awake and OnEnable of a scriptable object); its
// instance, or null when its own start-up code destroyed it.
ScriptingObjectPtr RunCreationHooks(MonoBehaviour& behaviour)
{
    // Taken while the behaviour surely exists. After the calls below the reference may be dead,
    // and only the ID can tell.
    const SInt32 instanceID = behaviour.GetInstanceID();
    behaviour.InitializeDefaults();
    behaviour.Reset();
    behaviour.PostLoad(kPostLoadCreatedFromCode);
    MonoBehaviour* alive = CastObjectTo<MonoBehaviour>(Object::IDToPointer(instanceID));
    return alive != nullptr ? alive->GetInstance() : nullptr;
}

// Each OnDisable is script code, which may destroy the game object, its components or its
// children: the behaviours are named by instance ID, and each is disabled when it still exists.
void DisableBehaviours(const Orvex::GameObject& gameObject)
{
    dynamic_array<SInt32> behaviours(kMemTempAlloc);
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
        if (const Behaviour* behaviour = CastObjectTo<Behaviour>(gameObject.GetComponentPtrAtIndex(index)))
            behaviours.push_back(behaviour->GetInstanceID());
    // If the first of three behaviours destroys the second in its OnDisable, the second ID finds
    // nothing and the third is still disabled.
    for (SInt32 behaviourID : behaviours)
        if (Behaviour* behaviour = CastObjectTo<Behaviour>(Object::IDToPointer(behaviourID)))
            behaviour->SetEnabled(false);
}

// The game object's behaviours, then those of the children it has then (those still under it).
void DisableBehavioursOfObjectAndChildren(Orvex::GameObject& gameObject)
{
    // Kept because the object may be gone once its own behaviours are disabled; from then on only
    // this number is compared.
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    // Collected before any script code runs, so a child that is added during an OnDisable is not
    // visited.
    dynamic_array<SInt32> children(kMemTempAlloc);
    if (const Transform* transform = gameObject.QueryTransform())
        for (int child = 0; child < transform->GetChildCount(); ++child)
            if (const Orvex::GameObject* childObject = transform->GetChild(child).GetGameObjectPtr())
                children.push_back(childObject->GetInstanceID());
    DisableBehaviours(gameObject);
    for (SInt32 childID : children)
    {
        const Orvex::GameObject* child = CastObjectTo<Orvex::GameObject>(Object::IDToPointer(childID));
        // Each link may be missing by now, so null is passed along the chain: a child that was
        // destroyed, lost its parent or moved under another object is skipped.
        const Transform* transform = child != nullptr ? child->QueryTransform() : nullptr;
        const Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
        if (father != nullptr && father->GetGameObjectPtr() != nullptr &&
            father->GetGameObjectPtr()->GetInstanceID() == gameObjectID)
            DisableBehaviours(*child);
    }
}

void DestroyDelayedCallback(Object* target, void*)
{
    DestroyObjectImmediate(target);
}
} // namespace script_object_creation_detail

using namespace script_object_creation_detail;

// Returns null for a type without a script class. With callHooks false the instance is returned as
// it is, without defaults, Reset or PostLoad.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr type, bool callHooks)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = NewFreeBehaviour();
    const SInt32 instanceID = behaviour->GetInstanceID();
    behaviour->SetScriptClass(klass);
    // The behaviour may have been destroyed while its class was set; asking by ID avoids reading
    // through a dead pointer.
    if (Object::IDToPointer(instanceID) == nullptr)
        return nullptr;
    // A class that cannot be a script object (warned about) leaves no engine object behind.
    if (behaviour->GetInstance() == nullptr)
    {
        DestroySingleObject(behaviour);
        return nullptr;
    }
    return callHooks ? RunCreationHooks(*behaviour) : behaviour->GetInstance();
}

ScriptingObjectPtr CreateScriptableObject(const char* className)
{
    MonoManager* manager = PeekMonoManager();
    // A missing manager and a null name both end as "no script", so they share the first error
    // below.
    MonoScript* script = manager != nullptr && className != nullptr
                             ? FindMonoScriptByClassName(manager->GetScripts(), className)
                             : nullptr;
    if (script == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created because there is no script with that name.",
                                 className != nullptr ? className : ""));
        return nullptr;
    }
    // From here on className is not null, since a null name gives no script; the messages below
    // can print it directly.
    if (script->GetScriptKind() != kScriptKindScriptableObject)
    {
        ErrorString(FormatString("Instance of %s couldn't be created. The the script class needs to derive from "
                                 "ScriptableObject.",
                                 className));
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                 className));
        return nullptr;
    }
    MonoBehaviour* behaviour = NewFreeBehaviour();
    const SInt32 instanceID = behaviour->GetInstanceID();
    behaviour->SetScript(PPtr<MonoScript>(script));
    if (Object::IDToPointer(instanceID) == nullptr)
        return nullptr;
    return RunCreationHooks(*behaviour);
}

// An instance ID other than 0 means the object already belongs to an engine object, so nothing is
// left to do.
void CheckScriptableObjectConstructed(ScriptingObjectPtr object)
{
    if (object == nullptr || ScriptingObjectGetInstanceID(object) != 0)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(object);
    const char* namespaceName = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    // The dot is printed only when there is a namespace: "Game" and "Tiles" give "Game.Tiles", an
    // empty namespace just "Tiles".
    WarningString(FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead "
                               "of new %s.",
                               namespaceName, *namespaceName != 0 ? "." : "", name, name));
    // After the warning the object is still made usable: a new behaviour adopts the existing
    // instance instead of creating another one.
    MonoBehaviour* behaviour = NewFreeBehaviour();
    const SInt32 instanceID = behaviour->GetInstanceID();
    behaviour->SetScriptClassWithInstance(klass, object);
    if (Object::IDToPointer(instanceID) != nullptr)
        RunCreationHooks(*behaviour);
}

void DestroyObjectDelayed(SInt32 instanceID, float delay)
{
    if (!IsPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    // A delay that is not a number would be refused by the delayed calls, leaving the object
    // disabled for good: it goes at the next pass instead.
    if (delay != delay)
        delay = 0.0F;
    // Zero and negative delays go at the next pass, so the behaviours stop now; with a delay of
    // 0.5 they keep running until the call comes due.
    if (!(delay > 0.0F))
    {
        if (Behaviour* behaviour = CastObjectTo<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(object))
        {
            // Only the direct children: their own children keep running until the destruction.
            DisableBehavioursOfObjectAndChildren(*gameObject);
        }
    }
    // The disabling above may already have destroyed the object, so the call is queued by instance
    // ID and not by pointer.
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->AddCall(&DestroyDelayedCallback, instanceID, delay, nullptr, 0.0F, nullptr,
                       kDelayedCallFixedStep | kDelayedCallFrame | kDelayedCallOnClear);
}

// Does nothing for null or while no scene services are set; the destruction itself is left to
// those services.
void DestroyObjectImmediate(Object* object)
{
    if (object == nullptr)
        return;
    if (IPlayerSceneServices* services = GetIPlayerSceneServices())
        services->DestroyObjectChecked(object);
}
