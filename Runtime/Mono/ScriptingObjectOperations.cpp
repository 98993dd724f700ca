#include "Runtime/Mono/ScriptingObjectOperations.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/IGameObjectServices.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/TagManager.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace scripting_object_operations
{
// The run masks a delayed destruction fires in: the fixed steps, the passes after Update and
// LateUpdate (on the earlier of the two clocks), and a clearing of the manager.
constexpr int kDestroyCallMode = kDelayedCallFixedStep | kDelayedCallFrame | kDelayedCallOnClear;

void DestroyWhenDue(Object* target, void*)
{
    DestroyObjectImmediate(target);
}

void DisableBehaviours(Orvex::GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Behaviour* behaviour = CastObjectTo<Behaviour>(gameObject.GetComponentPtrAtIndex(i)))
            behaviour->SetEnabled(false);
    }
}

// Whether a found object belongs in the answer of a scene query.
bool IsSceneObject(Object& object)
{
    if (object.IsPersistent())
        return false;
    if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(&object))
        return gameObject->IsActiveInHierarchy();
    if (Orvex::Component* component = CastObjectTo<Orvex::Component>(&object))
    {
        if (const MonoBehaviour* script = CastObjectTo<MonoBehaviour>(&object))
        {
            const MonoScriptCache* cache = script->GetScriptCache();
            if (cache != nullptr && cache->kind == kScriptKindScriptableObject)
                return true;
        }
        return component->GetGameObjectPtr() != nullptr && component->GetGameObjectPtr()->IsActiveInHierarchy();
    }
    return true;
}
} // namespace scripting_object_operations

void DestroyObjectDelayed(SInt32 instanceID, float delay)
{
    using namespace scripting_object_operations;
    if (!IsPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;

    if (delay <= 0.0F)
    {
        if (Behaviour* behaviour = CastObjectTo<Behaviour>(object))
            behaviour->SetEnabled(false);
        else if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(object))
        {
            DisableBehaviours(*gameObject);
            if (Transform* transform = gameObject->QueryTransform())
            {
                for (int i = 0; i < transform->GetChildCount(); ++i)
                {
                    if (Orvex::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        DisableBehaviours(*child);
                }
            }
        }
    }

    // Without the delayed-call manager (tools) there are no passes to wait for.
    DelayedCallManager* calls = GetDelayedCallManagerIfExists();
    if (calls == nullptr)
    {
        DestroyObjectImmediate(object);
        return;
    }
    calls->AddCall(&DestroyWhenDue, instanceID, delay, nullptr, 0.0F, nullptr, kDestroyCallMode);
}

void DestroyObjectImmediate(Object* object)
{
    if (object == nullptr)
        return;
    if (IPlayerSceneServices* services = GetIPlayerSceneServices())
        services->DestroyObjectChecked(object);
}

ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, bool sceneOnly)
{
    using namespace scripting_object_operations;
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    int classID = GetEngineClassIDForScriptClass(klass);
    // The lookup walks the classes below OrvexEngine.Object; the class itself stands for all.
    if (classID < 0 && klass == GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Object"))
        classID = ClassID(Object);
    if (classID < 0)
    {
        ErrorString(std::string("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is ") +
                    ScriptingClassGetName(klass) + ".");
        return nullptr;
    }

    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(classID, objects, true);
    dynamic_array<ScriptingObjectPtr> wrappers(kMemTempAlloc);
    for (Object* object : objects)
    {
        if ((object->GetHideFlags() & 4) != 0 || (sceneOnly && !IsSceneObject(*object)))
            continue;
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        // Script components of other script classes share the engine class.
        if (wrapper != nullptr && ScriptingClassHasParent(ScriptingObjectGetClass(wrapper), klass))
            wrappers.push_back(wrapper);
    }
    ScriptingArrayPtr result = ScriptingArrayNew(klass, SInt32(wrappers.size()));
    for (size_t i = 0; i < wrappers.size() && result != nullptr; ++i)
        ScriptingArraySetElement(result, SInt32(i), wrappers[i]);
    return result;
}

std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    if (const MonoBehaviour* script = CastObjectTo<MonoBehaviour>(object))
        type = script->GetScriptFullClassName();
    if (type.empty())
        type = std::string("OrvexEngine.") + object->GetClassName();
    return std::string(object->GetName()) + " (" + type + ")";
}

UInt32 StringToTagChecked(ScriptingStringPtr name)
{
    if (name == nullptr)
        RaiseNullReferenceException("Tag: tag name is null.");
    const std::string text = ScriptingStringToUTF8(name);
    const int tag = GetTagManager().StringToTag(text.c_str());
    if (tag < 0)
        RaiseOrvexException("Tag: %s is not defined.", text.c_str());
    return UInt32(tag);
}

Orvex::GameObject* CreateGameObjectForScript(const char* name)
{
    IGameObjectServices* services = GetIGameObjectServices();
    if (services == nullptr)
        return nullptr;
    const char* const components[] = {"Transform"};
    return services->CreateGameObjectWithComponents(name != nullptr ? name : "New Game Object", components, 1);
}
