/*
 * Serves the script-side Component and GameObject classes by exposing native functions to the
 * scripting runtime as internal calls. Calls that look up components by type pack their options
 * into a ComponentSearch, and RunComponentSearch turns that into one wrapper, a filled script list
 * or a new array. On the way a matcher judges the type, one walk gathers the game objects and
 * another gathers their matching components. Lookup by name, tags, layers, activity and object
 * creation go to the engine more directly. No state is kept between calls, and scripts can reach
 * these functions once RegisterOrvexEngineGameObjectBindings has run.
 */
#include "artifacts/generated/common/runtime/OrvexEngineGameObjectBindings.h"

#include "Platform/Kestro/List.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedStringArg.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/IGameObjectServices.h"
#include "Runtime/Objects/Managers/TagManager.h"
#include "Runtime/Objects/Transform/Transform.h"

#include <string>

namespace orvex_engine_game_object_bindings
{
// One by-type component search, as the bindings fill it in.
struct ComponentSearch
{
    // May be null, for instance for a component attached to no game object; the search then finds
    // nothing.
    Orvex::GameObject* gameObject;
    ScriptingObjectPtr type;
    // A script list to fill instead of returning an array; null for none.
    ScriptingObjectPtr results;
    // Extends the search beyond the start object; without it, upwards has no effect.
    bool recursive;
    // Stops at the first match and returns its wrapper, in which case results and typedArray are
    // not looked at.
    bool firstOnly;
    // When false, a game object that is not active in the hierarchy contributes no components, and
    // that includes the start object itself.
    bool includeInactive;
    bool upwards;
    // The array's element class is the sought type's, else Component.
    bool typedArray;
};

// Decides for one component whether it is of the sought script type.
class ComponentTypeMatcher
{
public:
    explicit ComponentTypeMatcher(ScriptingObjectPtr type) : m_Class(ScriptingClassFromSystemType(type))
    {
        // Raising here means every search with a null type fails the same way, even one that has
        // no game object to look at.
        if (m_Class == nullptr)
            RaiseArgumentException("Type cannot be null.");
        m_ClassID = GetEngineClassIDForScriptClass(m_Class);
        // An engine class answers by class ID alone; script classes and interfaces by the script
        // class of each candidate.
        m_CheckScriptClass = m_ClassID < 0 || m_ClassID == ClassID(MonoBehaviour);
    }

    int GetClassID() const { return m_ClassID; }
    bool ChecksScriptClass() const { return m_CheckScriptClass; }
    ScriptingClassPtr GetClass() const { return m_Class; }

    // Runs up to two tests, cheapest first. The class ID test drops components of another engine
    // class; the script class test then runs only when the ID cannot settle the answer. For a type
    // with a negative class ID, such as one with no engine class, the first test is skipped and
    // the script class decides alone.
    bool Matches(Orvex::Component& component) const
    {
        if (m_ClassID >= 0 && !IsDerivedFromClassID(component.GetClassID(), m_ClassID))
            return false;
        if (!m_CheckScriptClass)
            return true;
        // A script component is judged by the class it runs, any other component by the class of
        // its wrapper. A component that yields neither class does not match, and a script without
        // a class does not fall back to its wrapper.
        ScriptingClassPtr actual = nullptr;
        if (const MonoBehaviour* script = CastObjectTo<MonoBehaviour>(&component))
            actual = script->GetClass();
        else if (ScriptingObjectPtr wrapper = GetScriptingWrapper(&component))
            actual = ScriptingObjectGetClass(wrapper);
        return actual != nullptr && ScriptingClassIsSubclassOf(actual, m_Class);
    }

private:
    ScriptingClassPtr m_Class;
    int m_ClassID;
    bool m_CheckScriptClass;
};

// The game objects a search visits, in order: the start, then its children depth first in sibling
// order, or its parents nearest first.
void CollectSearchedGameObjects(const ComponentSearch& search, dynamic_array<Orvex::GameObject*>& visited)
{
    // The start object goes in first whatever the options, so the searches in children and in
    // parents can both answer with a component of the object itself.
    visited.push_back(search.gameObject);
    Transform* start = search.gameObject->QueryTransform();
    if (!search.recursive || start == nullptr)
        return;
    if (search.upwards)
    {
        for (Transform* parent = start->GetParent(); parent != nullptr; parent = parent->GetParent())
        {
            // A transform without a game object is skipped, but the climb goes on through it to
            // the parents above.
            if (parent->GetGameObjectPtr() != nullptr)
                visited.push_back(parent->GetGameObjectPtr());
        }
        return;
    }
    // An explicit stack replaces recursion, so a deep hierarchy does not use up the call stack.
    // Children are pushed last to first so that the first is popped first. With children A and B,
    // where A has the child A1, the stack holds B, A; popping A pushes A1, and the visit order
    // becomes A, A1, B.
    dynamic_array<Transform*> pending(kMemTempAlloc);
    for (int i = start->GetChildCount(); i-- > 0;)
        pending.push_back(&start->GetChild(i));
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (transform->GetGameObjectPtr() != nullptr)
            visited.push_back(transform->GetGameObjectPtr());
        for (int i = transform->GetChildCount(); i-- > 0;)
            pending.push_back(&transform->GetChild(i));
    }
}

// Appends matches in visiting order, and within one game object in component order, so "first"
// means the lowest component index on the earliest visited object. The found pointers are plain
// references that own nothing.
void FindComponents(const ComponentSearch& search, const ComponentTypeMatcher& matcher,
                    dynamic_array<Orvex::Component*>& found)
{
    dynamic_array<Orvex::GameObject*> visited(kMemTempAlloc);
    CollectSearchedGameObjects(search, visited);
    for (Orvex::GameObject* gameObject : visited)
    {
        // Only this object's components are passed over. The objects to visit were collected
        // beforehand, so an active parent above an inactive start is still searched.
        if (!search.includeInactive && !gameObject->IsActiveInHierarchy())
            continue;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Orvex::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component == nullptr || !matcher.Matches(*component))
                continue;
            found.push_back(component);
            if (search.firstOnly)
                return;
        }
    }
}

// The list's storage is kept when it holds the matches; its tail is cleared.
void FillResultList(ScriptingObjectPtr results, const dynamic_array<Orvex::Component*>& found)
{
    // The cast checks nothing, so the caller must pass a real script list.
    Kestro::ListObject* list = static_cast<Kestro::ListObject*>(results);
    const SInt32 count = SInt32(found.size());
    ScriptingArrayPtr items = list->GetItems();
    // Storage that is too small is replaced by an array of exactly the needed length. With 3
    // matches, a capacity of 2 leads to a new array of 3, while a capacity of 8 keeps the old one.
    if (list->GetCapacity() < count)
        items = ScriptingArrayNew(list->GetElementClass(), count);
    const SInt32 capacity = ScriptingArrayLength(items);
    // Runs over the whole capacity, not just the matches. With 3 matches in 8 slots, slots 0 to 2
    // get wrappers and 3 to 7 get null, so the list does not keep objects from an earlier fill
    // alive.
    for (SInt32 i = 0; i < capacity; ++i)
        ScriptingArraySetElement(items, i, i < count ? GetScriptingWrapper(found[size_t(i)]) : nullptr);
    // Storage and count are set together after the slots are written, so the list never shows a
    // count its array cannot hold.
    list->SetItems(items, count);
}

// The first match's wrapper, the filled list (null returned), or a new array of the matches.
ScriptingObjectPtr RunComponentSearch(const ComponentSearch& search)
{
    // Built before the game object is tested, so a null type raises even when there is nothing to
    // search.
    ComponentTypeMatcher matcher(search.type);
    dynamic_array<Orvex::Component*> found(kMemTempAlloc);
    if (search.gameObject != nullptr)
        FindComponents(search, matcher, found);
    if (search.firstOnly)
        return found.empty() ? nullptr : GetScriptingWrapper(found[0]);
    if (search.results != nullptr)
    {
        FillResultList(search.results, found);
        return nullptr;
    }
    // A typed array can be handed to script code as an array of the sought type itself; otherwise
    // the elements are declared as Component whatever was sought.
    ScriptingClassPtr elementClass =
        search.typedArray ? matcher.GetClass() : GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Component");
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass, SInt32(found.size()));
    // If the array could not be made, the loop does not start and null is returned.
    for (size_t i = 0; i < found.size() && array != nullptr; ++i)
        ScriptingArraySetElement(array, SInt32(i), GetScriptingWrapper(found[i]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

// GetComponent<T>: engine classes by class ID, the rest by the general search.
ScriptingObjectPtr FindFirstComponentOfType(Orvex::GameObject* gameObject, ScriptingObjectPtr type)
{
    ComponentTypeMatcher matcher(type);
    if (gameObject == nullptr)
        return nullptr;
    // When the class ID settles the match, the engine's own query answers and no search lists are
    // built. Interfaces and script types take the general search, which builds its own matcher
    // from the same type.
    if (!matcher.ChecksScriptClass())
        return GetScriptingWrapper(gameObject->QueryComponentDerived(matcher.GetClassID()));
    // The values follow the field order of ComponentSearch: not recursive, first only, inactive
    // included, not upwards, typed. Most of the fields are bools, so reordering them there would
    // change the meaning of such calls without a compile error.
    return RunComponentSearch({gameObject, type, nullptr, false, true, true, false, true});
}

// The word just below the caller's marker holds the result.
void StoreFastPathResult(Kestro::IntPtr marker, ScriptingObjectPtr result)
{
    // The step back is one pointer: with 8-byte pointers, a marker at 0x1008 puts the result at
    // 0x1000. The caller must lay out its result slot directly before the marker.
    static_cast<ScriptingObjectPtr*>(marker.m_Value)[-1] = result;
}

// The first component whose engine class is named, or whose script class (or a base of it) has
// that name or full name.
Orvex::Component* FindComponentByName(Orvex::GameObject& gameObject, const std::string& name)
{
    // An engine component name is final: if the object has no such component, null comes back and
    // no script is tried. A name that belongs to an engine class which is not a component falls
    // through to the scripts.
    const int classID = StringToClassID(name.c_str());
    if (classID >= 0 && IsDerivedFromClassID(classID, ClassID(Component)))
        return gameObject.QueryComponentDerived(classID);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const MonoBehaviour* script = CastObjectTo<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(i));
        if (script == nullptr)
            continue;
        // Climbs the base classes, so asking for a base name finds a script derived from it. A
        // class Enemy in namespace Game answers to both "Enemy" and "Game.Enemy"; without a
        // namespace only the bare name counts.
        for (ScriptingClassPtr klass = script->GetClass(); klass != nullptr; klass = ScriptingClassGetParent(klass))
        {
            const std::string className = ScriptingClassGetName(klass);
            const std::string namespaceName = ScriptingClassGetNamespace(klass);
            if (name == className || (!namespaceName.empty() && name == namespaceName + "." + className))
                return gameObject.GetComponentPtrAtIndex(i);
        }
    }
    return nullptr;
}

// The transform, first in the component list, as its wrapper.
ScriptingObjectPtr TransformWrapperOf(Orvex::GameObject& gameObject)
{
    return gameObject.GetComponentCount() > 0 ? GetScriptingWrapper(gameObject.GetComponentPtrAtIndex(0)) : nullptr;
}

// Component.
ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    // Checked before GetGameObject is used as a reference below; a detached component raises here,
    // whereas the lookups by type and by name answer null.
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
    // Cleared first because the lookup can raise, for instance on a null type; the slot then holds
    // null and not whatever was there before.
    StoreFastPathResult(marker, nullptr);
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    StoreFastPathResult(marker, FindFirstComponentOfType(component->GetGameObjectPtr(), type));
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr type)
{
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    if (component->GetGameObjectPtr() == nullptr)
        return nullptr;
    return GetScriptingWrapper(FindComponentByName(component->GetGameObject(), ManagedStringArg(type).ToUTF8()));
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr results)
{
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    // A null list must raise here, since a null results field would mean "return an array" and the
    // matches would be lost. The return value is dropped because the list is filled in place.
    // Inactive objects count.
    RunComponentSearch({component->GetGameObjectPtr(), type, RaiseNullReferenceIfNull(results), false, false, true,
                        false, false});
}

bool Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    Orvex::Component* component = ScriptingReference<Orvex::Component>::GetNative(self);
    // The name is turned into a number before the attachment test, so a bad tag name is handled
    // alike for attached and detached components. The comparison itself is between numbers, not
    // strings.
    const UInt32 tagNumber = StringToTagChecked(tag);
    return component->GetGameObjectPtr() != nullptr && component->GetGameObject().GetTag() == tagNumber;
}

// GameObject.
ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    return RunComponentSearch({gameObject, type, nullptr, false, true, true, false, true});
}

void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, Kestro::IntPtr marker)
{
    StoreFastPathResult(marker, nullptr);
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    StoreFastPathResult(marker, FindFirstComponentOfType(gameObject, type));
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                     bool includeInactive)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    return RunComponentSearch({gameObject, type, nullptr, true, true, includeInactive, false, false});
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    // Inactive objects are passed over, the start included, so an inactive object can still get a
    // component from an active parent.
    return RunComponentSearch({gameObject, type, nullptr, true, true, false, true, false});
}

ScriptingArrayPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool typedArray,
                                                   bool recursive, bool includeInactive, bool upwards,
                                                   ScriptingObjectPtr results)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    // When results is given the list carries the matches and this returns null; otherwise the
    // returned object is the new array, which makes the cast valid.
    return reinterpret_cast<ScriptingArrayPtr>(
        RunComponentSearch({gameObject, type, results, recursive, false, includeInactive, upwards, typedArray}));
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
    // The same test the component searches use to leave out inactive objects.
    return ScriptingReference<Orvex::GameObject>::GetNative(self)->IsActiveInHierarchy();
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    const CoreString& name = GetTagManager().TagToString(gameObject->GetTag());
    // A tag number without a name comes back as an empty string, which is reported as an error so
    // scripts do not mistake it for a tag.
    if (name.empty())
        RaiseOrvexException("GameObject has undefined tag!");
    return ScriptingStringNew(name.c_str());
}

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    Orvex::GameObject* gameObject = ScriptingReference<Orvex::GameObject>::GetNative(self);
    // The tag is stored as 16 bits while the lookup gives a wider number, hence the narrowing.
    gameObject->SetTag(UInt16(StringToTagChecked(tag)));
}

// Sorts the type into one of two cases: a script class is added as a MonoBehaviour component
// carrying that class, an engine class by its own class ID with no script class. Failures warn or
// log and return null instead of raising.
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
    int classID = ClassID(MonoBehaviour);
    ScriptingClassPtr scriptClass = klass;
    if (monoBehaviour == nullptr || !ScriptingClassIsSubclassOf(klass, monoBehaviour))
    {
        scriptClass = nullptr;
        // Engine classes are looked up by bare name, without the namespace; an unknown name gives
        // a negative ID and is refused before the engine is asked to add anything.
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
    CoreString error;
    Orvex::Component* component = services->AddComponent(*gameObject, classID, scriptClass, &error);
    if (component == nullptr)
    {
        // The reason comes from the service through error, and passing the game object ties the
        // message to it.
        LogStringObject(error.c_str(), gameObject);
        return nullptr;
    }
    return GetScriptingWrapper(component);
}

void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // The UTF-8 copy is kept in a local so that its characters stay valid during creation. A null
    // name is passed on as null, which keeps it distinct from an empty one.
    const std::string text = ManagedStringArg(name).ToUTF8();
    // The script object already exists when this runs; binding ties it to the new native object.
    // If creation gives nothing, the wrapper stays unbound.
    if (Orvex::GameObject* gameObject = CreateGameObjectForScript(name != nullptr ? text.c_str() : nullptr))
        BindScriptingWrapper(self, gameObject);
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr name)
{
    Transform* found = FindGameObjectByPath(ManagedStringArg(name).ToUTF8().c_str());
    return found != nullptr ? GetScriptingWrapper(found->GetGameObjectPtr()) : nullptr;
}
} // namespace orvex_engine_game_object_bindings

// Each string names the script method as namespace, class and method, and must match the script
// declaration exactly. The function's parameters must match too, with instance methods taking self
// first, because the runtime calls through the bare pointer.
void RegisterOrvexEngineGameObjectBindings()
{
    using namespace orvex_engine_game_object_bindings;
    RegisterInternalCall("OrvexEngine.Component::get_transform", &Component_get_transform);
    RegisterInternalCall("OrvexEngine.Component::get_gameObject", &Component_get_gameObject);
    RegisterInternalCall("OrvexEngine.Component::GetComponentFastPath", &Component_GetComponentFastPath);
    RegisterInternalCall("OrvexEngine.Component::GetComponent", &Component_GetComponent);
    RegisterInternalCall("OrvexEngine.Component::GetComponentsForListInternal", &Component_GetComponentsForListInternal);
    RegisterInternalCall("OrvexEngine.Component::CompareTag", &Component_CompareTag);

    // Takes a type object, unlike the Component call of the same name above, which takes a string.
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
}
