/*
 * Does the engine's part of script calls that look up, describe, tag and make objects. A type
 * query turns the script type into an engine class ID, collects the loaded objects of that class,
 * filters them by flags and scene state, then narrows them by wrapper class and copies the
 * survivors into a script array. Failures come back in three ways: logged with a null result,
 * raised as a script exception, or as a plain null.
 */
#include "Runtime/Mono/ScriptingObjectOperations.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/IGameObjectServices.h"
#include "Runtime/Objects/Managers/TagManager.h"

namespace scripting_object_operations
{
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
            // Scriptable objects share the MonoBehaviour class but need no game object, so they
            // are accepted here; the game-object test below would turn them away. A script without
            // a cache goes on to that test.
            const MonoScriptCache* cache = script->GetScriptCache();
            if (cache != nullptr && cache->kind == kScriptKindScriptableObject)
                return true;
        }
        return component->GetGameObjectPtr() != nullptr && component->GetGameObjectPtr()->IsActiveInHierarchy();
    }
    return true;
}
} // namespace scripting_object_operations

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
        // The flag applies to both kinds of query; the scene test runs only when sceneOnly is set.
        if ((object->GetHideFlags() & 4) != 0 || (sceneOnly && !IsSceneObject(*object)))
            continue;
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        // Script components of other script classes share the engine class.
        if (wrapper != nullptr && ScriptingClassHasParent(ScriptingObjectGetClass(wrapper), klass))
            wrappers.push_back(wrapper);
    }
    // Sized after filtering, so no slot is left over for a skipped object; with no match the
    // length is 0. If the allocation gives null, the loop is skipped and null is returned.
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
    // Also reached by a script whose class name is empty: one named "Door" then reads "Door
    // (OrvexEngine.MonoBehaviour)".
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
    // The raise has to leave the function: a tag of -1 carried on to the cast would come out as
    // 4294967295.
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
    // The count must match the array above, which holds one name.
    return services->CreateGameObjectWithComponents(name != nullptr ? name : "New Game Object", components, 1);
}
