/*
 * Lets scripts find components, read and change game objects, send messages, and create objects
 * and components. The calls resolve the script instance to its native object, do the work there
 * and hand results back as scripting wrappers. Component calls go through the game object the
 * component is attached to, and each decides what being unattached means: an error, null, false or
 * no action. The searches that take a set of options meet in SearchComponents, while the fast-path
 * calls write their result through a caller-supplied marker instead of returning it.
 */
#include "Scripts/Engine/Core/OrvexEngineGameObjectBindings.h"

#include "Platform/Kestro/List.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Mono/ComponentQueries.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedStringArg.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/IGameObjectServices.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TagManager.h"

#include <string>

namespace orvex_engine_game_object_bindings
{
// The word just below the caller's marker holds the result; a null marker raises "(null)" rather
// than writing below address 0.
void StoreFastPathResult(Kestro::IntPtr marker, ScriptingObjectPtr result)
{
    // The marker is checked before the index is applied, since null minus one word would no longer
    // look null. With 8-byte references, a marker of 0x1000 stores the result at 0xFF8.
    static_cast<ScriptingObjectPtr*>(RaiseNullReferenceIfNull(marker.m_Value))[-1] = result;
}

// The search stores wrappers into a results list's items: anything but a list of a reference type
// (a string, a List<int>) is refused before it is written into.
ScriptingObjectPtr CheckedResultList(ScriptingObjectPtr results)
{
    // Null passes through as "no list given", which GameObject_GetComponentsInternal allows. A
    // caller that needs a list has to refuse null itself, as
    // Component_GetComponentsForListInternal does.
    if (results == nullptr)
        return nullptr;
    const Kestro::Class* klass = results->GetClass();
    const Kestro::Class* element = nullptr;
    // The cast to ListObject is valid only once the generic definition has matched, so the element
    // class is read inside this test.
    if (klass->IsGenericInstance() && klass->GetGenericDefinition() == Kestro::ClassOf<Kestro::ListObject*>())
        element = static_cast<Kestro::ListObject*>(results)->GetElementClass();
    // One test covers both refusals: a string is no list and leaves element null, while a
    // List<int> has an element class that is a value type.
    if (element == nullptr || element->IsValueType())
        RaiseArgumentException("The results argument must be a list of object references.");
    return results;
}

// Gathers the options into one search record. The five flags are positional bools, so the compiler
// will not notice two of them swapped at a call: the order is recursive, single, includeInactive,
// upwards, typedArray.
ScriptingObjectPtr SearchComponents(Orvex::GameObject* gameObject, ScriptingObjectPtr type, ScriptingObjectPtr results,
                                    bool recursive, bool single, bool includeInactive, bool upwards, bool typedArray)
{
    ComponentSearchRecord search;
    search.gameObject = gameObject;
    search.type = type;
    search.resultList = results;
    search.recursive = recursive;
    search.single = single;
    search.includeInactive = includeInactive;
    search.upwards = upwards;
    search.typedArray = typedArray;
    return GetComponentsByScriptType(search);
}

// The transform, first in the component list, as its wrapper.
ScriptingObjectPtr TransformWrapperOf(Orvex::GameObject& gameObject)
{
    // A game object without components gives null instead of reading index 0 of an empty list.
    return gameObject.GetComponentCount() > 0 ? GetScriptingWrapper(gameObject.GetComponentPtrAtIndex(0)) : nullptr;
}

// Component.
ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    // Tested here because GetGameObject below is used as a reference and needs an attached
    // component. Component_get_gameObject raises no such error and passes the pointer on as it is.
    if (component->GetGameObjectPtr() == nullptr)
        RaiseOrvexException("The component is not attached to any game object!");
    return TransformWrapperOf(component->GetGameObject());
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    return GetScriptingWrapper(ScriptingReference<Orvex::Component>::GetNative(self)->GetGameObjectPtr());
}

void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, Kestro::IntPtr marker)
{
    // Null is stored first, so the caller's slot holds a defined value if the component is
    // unattached or a later step raises. It also means a null marker is refused before the
    // instance is looked at.
    StoreFastPathResult(marker, nullptr);
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    // A component attached to no game object has nothing to find.
    if (component->GetGameObjectPtr() != nullptr)
        StoreFastPathResult(marker, GetComponentByScriptType(component->GetGameObject(), type));
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr type)
{
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    if (component->GetGameObjectPtr() == nullptr)
        return nullptr;
    // The converted text is a temporary that lives until the end of this statement, long enough
    // for the lookup. Keeping the c_str() pointer in a variable would leave it dangling.
    return GetComponentByName(component->GetGameObject(), ManagedStringArg(type).ToUTF8().c_str());
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                            ScriptingObjectPtr results)
{
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    // CheckedResultList lets null through, so it is refused here: this call returns nothing, and
    // the list is the only way the matches reach the script.
    if (results == nullptr)
        RaiseArgumentException("The results list cannot be null");
    // The flags ask for all matches on this one game object, with inactive ones included. The
    // search's return value is dropped because the results are in the list.
    SearchComponents(component->GetGameObjectPtr(), type, CheckedResultList(results), false, false, true, false, false);
}

bool Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    // The tag name is resolved before the attachment test, so the check on the name applies to an
    // unattached component as well; such a component then compares as false.
    const UInt32 tagNumber = StringToTagChecked(tag);
    return component->GetGameObjectPtr() != nullptr && component->GetGameObject().GetTag() == tagNumber;
}

// The messages: the options value changes nothing, and a component attached to no game object sends
// nothing.
typedef bool (*GameObjectMessageFunction)(Orvex::GameObject&, const char*, ScriptingObjectPtr);
// The send function is a template argument, so each instantiation is a plain function with its own
// address to register and the attachment test is written once. The unnamed last parameter keeps
// the signature in line with the managed call.
template<GameObjectMessageFunction Send>
void Component_Message(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, std::int32_t)
{
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    if (component->GetGameObjectPtr() != nullptr)
        Send(component->GetGameObject(), ManagedStringArg(methodName).ToUTF8().c_str(), value);
}

// GameObject.
void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                            std::int32_t)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    // The game object is the instance itself, so no attachment test is needed as in
    // Component_Message.
    SendMessageToGameObject(*gameObject, ManagedStringArg(methodName).ToUTF8().c_str(), value);
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    // Asks for a single match on this object only, inactive included.
    return SearchComponents(gameObject, type, nullptr, false, true, true, false, true);
}

void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, Kestro::IntPtr marker)
{
    // Cleared before the instance is resolved, as in Component_GetComponentFastPath, so a search
    // that does not finish leaves null in the slot.
    StoreFastPathResult(marker, nullptr);
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    StoreFastPathResult(marker, GetComponentByScriptType(*gameObject, type));
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                     bool includeInactive)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    // Recursive without upwards makes this the search down the hierarchy; the script decides
    // whether inactive objects count.
    return SearchComponents(gameObject, type, nullptr, true, true, includeInactive, false, false);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    // The same recursive single search turned upwards. The managed call has no parameter for
    // inactive objects, and they are not asked for.
    return SearchComponents(gameObject, type, nullptr, true, true, false, true, false);
}

ScriptingArrayPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool typedArray,
                                                   bool recursive, bool includeInactive, bool upwards,
                                                   ScriptingObjectPtr results)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    // The single flag is fixed to false while the other options come from the script.
    // SearchComponents is declared to return a plain object, and the cast only changes the pointer
    // type to the array this call is declared to return.
    return reinterpret_cast<ScriptingArrayPtr>(SearchComponents(gameObject, type, CheckedResultList(results), recursive,
                                                                false, includeInactive, upwards, typedArray));
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return TransformWrapperOf(*ScriptingReference<Orvex::GameObject>::GetNative(self));
}

std::int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return std::int32_t(ScriptingReference<Orvex::GameObject>::GetNative(self)->GetLayer());
}

// The engine refuses a layer outside 0..31 with its own error; a negative one arrives as a large
// unsigned number and is refused the same way.
void GameObject_set_layer(ScriptingObjectPtr self, std::int32_t layer)
{
    NotePictureChange("script setter");
    // The cast makes one upper bound enough: -1 arrives as 4294967295, far above 31.
    ScriptingReference<Orvex::GameObject>::GetNative(self)->SetLayer(UInt32(layer));
}

void GameObject_SetActive(ScriptingObjectPtr self, bool value)
{
    ScriptingReference<Orvex::GameObject>::GetNative(self)->SetActive(value);
}

bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return ScriptingReference<Orvex::GameObject>::GetNative(self)->IsSelfActive();
}

bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return ScriptingReference<Orvex::GameObject>::GetNative(self)->IsActiveInHierarchy();
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    // An empty name stands for a tag number the tag manager has no text for; it is raised as an
    // error so the script does not receive an empty tag.
    const CoreString& name = GetTagManager().TagToString(gameObject->GetTag());
    if (name.empty())
        RaiseOrvexException("GameObject has undefined tag!");
    return ScriptingStringNew(name.c_str());
}

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    NotePictureChange("script setter");
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    // The name is resolved to its number before SetTag runs, so if the check raises, the old tag
    // stays. The number is narrowed to the 16 bits passed to SetTag.
    gameObject->SetTag(UInt16(StringToTagChecked(tag)));
}

// Sorts the requested type into script class or engine class, then has the game object services
// add it. The failures handled here return null to the script: a bad type with a warning, a
// refused component with a log entry, absent services silently.
ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (klass == nullptr)
    {
        WarningString("AddComponent asking for invalid type");
        return nullptr;
    }
    ScriptingClassPtr monoBehaviour = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "MonoBehaviour");
    // Starts out as the script case: the native component is a MonoBehaviour and scriptClass says
    // which script it runs. The branch below replaces both values for an engine type.
    int classID = ClassID(MonoBehaviour);
    ScriptingClassPtr scriptClass = klass;
    // If the MonoBehaviour class cannot be found, every type is treated as an engine type and has
    // to pass the name lookup.
    if (monoBehaviour == nullptr || !ScriptingClassIsSubclassOf(klass, monoBehaviour))
    {
        scriptClass = nullptr;
        // Engine types are matched by class name alone, without the namespace. A negative number
        // means the name is unknown, so an ordinary script class that does not derive from
        // MonoBehaviour ends in the warning below.
        classID = StringToClassID(ScriptingClassGetName(klass));
        if (classID < 0)
        {
            WarningString(std::string("AddComponent asking for \"") + ScriptingClassGetName(klass) +
                          "\" which is not a Orvex engine type.");
            return nullptr;
        }
    }
    IGameObjectServices* services = GetIGameObjectServices();
    if (services == nullptr)
        return nullptr;
    // The new component's Awake may destroy the game object: the refusal names it by its ID.
    const SInt32 gameObjectID = gameObject->GetInstanceID();
    // Receives the reason from AddComponent; it is read only when no component came back.
    CoreString error;
    Orvex::Component* component = services->AddComponent(*gameObject, classID, scriptClass, &error);
    if (component == nullptr)
    {
        // The refusal goes to the log as an ordinary entry tied to the game object's ID, and the
        // script sees only the null result.
        ORVEX_LOG_ENTRY(error.c_str(), kLog, gameObjectID);
        return nullptr;
    }
    // Only the component is used from here on, not the gameObject pointer, which may no longer be
    // valid after AddComponent.
    return GetScriptingWrapper(component);
}

void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // A wrapper constructed again (by reflection) keeps its game object: binding it to a second one
    // would leave the first pointing at a wrapper that no longer stands for it.
    if (self == nullptr || ScriptingObjectGetInstanceID(self) != 0)
        return;
    // Kept in a named local because the pointer passed below must stay valid through the creation
    // call.
    const std::string text = ManagedStringArg(name).ToUTF8();
    // A null name is passed on as null and an empty one as an empty string, so the creating
    // function can tell the two apart. The wrapper is bound only if a game object was made.
    if (Orvex::GameObject* gameObject = CreateGameObjectForScript(name != nullptr ? text.c_str() : nullptr))
        BindScriptingWrapper(self, gameObject);
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr name)
{
    Transform* found = FindGameObjectByPath(ManagedStringArg(name).ToUTF8().c_str());
    // The path search yields a Transform, while the script expects the game object that owns it;
    // no match gives null.
    return found != nullptr ? GetScriptingWrapper(found->GetGameObjectPtr()) : nullptr;
}
} // namespace orvex_engine_game_object_bindings

void RegisterOrvexEngineGameObjectBindings()
{
    using namespace orvex_engine_game_object_bindings;
    // Each entry pairs a managed method name with the function that answers it, and the two
    // signatures have to agree.
    RegisterInternalCall("OrvexEngine.Component::get_transform", &Component_get_transform);
    RegisterInternalCall("OrvexEngine.Component::get_gameObject", &Component_get_gameObject);
    RegisterInternalCall("OrvexEngine.Component::GetComponentFastPath", &Component_GetComponentFastPath);
    RegisterInternalCall("OrvexEngine.Component::GetComponent", &Component_GetComponent);
    RegisterInternalCall("OrvexEngine.Component::GetComponentsForListInternal",
                         &Component_GetComponentsForListInternal);
    RegisterInternalCall("OrvexEngine.Component::CompareTag", &Component_CompareTag);
    // Three Component message calls share the Component_Message body and differ only in the send
    // function given as the template argument.
    RegisterInternalCall("OrvexEngine.Component::SendMessage", &Component_Message<&SendMessageToGameObject>);
    RegisterInternalCall("OrvexEngine.Component::SendMessageUpwards",
                         &Component_Message<&SendMessageUpwardsFromGameObject>);
    RegisterInternalCall("OrvexEngine.Component::BroadcastMessage", &Component_Message<&BroadcastMessageToGameObject>);

    RegisterInternalCall("OrvexEngine.GameObject::GetComponent", &GameObject_GetComponent);
    RegisterInternalCall("OrvexEngine.GameObject::GetComponentFastPath", &GameObject_GetComponentFastPath);
    RegisterInternalCall("OrvexEngine.GameObject::GetComponentInChildren", &GameObject_GetComponentInChildren);
    RegisterInternalCall("OrvexEngine.GameObject::GetComponentInParent", &GameObject_GetComponentInParent);
    RegisterInternalCall("OrvexEngine.GameObject::GetComponentsInternal", &GameObject_GetComponentsInternal);
    RegisterInternalCall("OrvexEngine.GameObject::get_transform", &GameObject_get_transform);
    RegisterInternalCall("OrvexEngine.GameObject::get_layer", &GameObject_get_layer);
    RegisterInternalCall("OrvexEngine.GameObject::set_layer", &GameObject_set_layer);
    RegisterInternalCall("OrvexEngine.GameObject::SetActive", &GameObject_SetActive);
    RegisterInternalCall("OrvexEngine.GameObject::get_activeSelf", &GameObject_get_activeSelf);
    RegisterInternalCall("OrvexEngine.GameObject::get_activeInHierarchy", &GameObject_get_activeInHierarchy);
    RegisterInternalCall("OrvexEngine.GameObject::get_tag", &GameObject_get_tag);
    RegisterInternalCall("OrvexEngine.GameObject::set_tag", &GameObject_set_tag);
    RegisterInternalCall("OrvexEngine.GameObject::Internal_AddComponentWithType",
                         &GameObject_Internal_AddComponentWithType);
    RegisterInternalCall("OrvexEngine.GameObject::Internal_CreateGameObject", &GameObject_Internal_CreateGameObject);
    RegisterInternalCall("OrvexEngine.GameObject::Find", &GameObject_Find);
    RegisterInternalCall("OrvexEngine.GameObject::SendMessage", &GameObject_SendMessage);
}
// Hooks the function above into the runtime start-up; without it the names would stay unregistered
// unless something else called the function.
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineGameObjectBindings);
