/*
 * Finds components on game objects by script type or by name and hands them back as script
 * objects. A requested type is first classified as an engine class, a script class or an
 * interface, which decides how a component is compared with it. Search then walks the object
 * alone, its parents or its children and gathers native pointers, which are turned into script
 * objects at the end. The results leave as one object, an array or the contents of a list the
 * caller passed in.
 */
#include "Runtime/Mono/ComponentQueries.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/List.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <string>

namespace component_queries_detail
{
// How a requested type is matched against a game object's components.
enum TypeKind
{
    kEngineClass = 0,
    kScriptClass = 2,
    kInterface = 3,
};

// The class ID is used for engine classes only and is -1 for the other two kinds.
struct ComponentType
{
    TypeKind kind;
    ScriptingClassPtr klass;
    int classID;
};

// The class ID is tried first, so a type the scripting manager knows as an engine class never
// reaches the other tests. Without a manager the ID is -1, and the type is taken as an interface
// or a script class.
ComponentType ClassifyComponentType(ScriptingClassPtr klass)
{
    const ScriptingManager* manager = PeekScriptingManager();
    const int classID = manager != nullptr ? manager->GetClassIDForClass(klass) : -1;
    if (classID >= 0 && classID < kScriptingClassIDInt32)
        return {kEngineClass, klass, classID};
    if (ScriptingClassIsInterface(klass))
        return {kInterface, klass, -1};
    return {kScriptClass, klass, -1};
}

// Script components share the class ID of MonoBehaviour, so their class has to come from the
// instance. For other components the ID is enough to look it up. Null means that no class is
// known, and Matches treats that as no match.
ScriptingClassPtr ScriptClassOf(const Orvex::GameObject& gameObject, int index)
{
    const int classID = gameObject.GetComponentClassIDAtIndex(index);
    if (classID == ClassID(MonoBehaviour))
    {
        const MonoBehaviour* behaviour = static_cast<const MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(index));
        return behaviour != nullptr ? behaviour->GetClass() : nullptr;
    }
    const ScriptingManager* manager = PeekScriptingManager();
    return manager != nullptr ? manager->GetClassForClassID(classID) : nullptr;
}

bool Matches(const ComponentType& type, const Orvex::GameObject& gameObject, int index)
{
    const int classID = gameObject.GetComponentClassIDAtIndex(index);
    switch (type.kind)
    {
        case kEngineClass: return IsDerivedFromClassID(classID, type.classID);
        case kScriptClass:
        {
            // An engine component cannot derive from a script class, so it is ruled out before any
            // class lookup.
            if (classID != ClassID(MonoBehaviour))
                return false;
            ScriptingClassPtr klass = ScriptClassOf(gameObject, index);
            return klass != nullptr && ScriptingClassHasParent(klass, type.klass);
        }
        // Not limited to script components: the script class that stands for an engine component
        // may implement the interface too.
        case kInterface:
        {
            ScriptingClassPtr klass = ScriptClassOf(gameObject, index);
            return klass != nullptr && ScriptingClassIsSubclassOf(klass, type.klass);
        }
    }
    return false;
}

// Appends the game object's matching components in attachment order; false once a single search
// found its match.
bool Collect(const ComponentType& type, const Orvex::GameObject& gameObject, bool single,
             dynamic_array<Orvex::Component*>& found)
{
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        Orvex::Component* component = gameObject.GetComponentPtrAtIndex(index);
        // A slot without a component is skipped and does not end the search.
        if (component == nullptr || !Matches(type, gameObject, index))
            continue;
        found.push_back(component);
        if (single)
            return false;
    }
    return true;
}

// A false result from Collect means that a single search is done, so each walk stops there at
// once.
void Search(const ComponentSearchRecord& search, const ComponentType& type, dynamic_array<Orvex::Component*>& found)
{
    Orvex::GameObject& root = *search.gameObject;
    if (!search.recursive)
    {
        Collect(type, root, search.single, found);
        return;
    }
    if (search.upwards)
    {
        // Limits the number of steps, so the walk ends even if the parent links do not.
        TransformWalkBound bound;
        for (const Transform* transform = root.QueryTransform(); transform != nullptr && bound.Step();
             transform = transform->GetParent())
        {
            const Orvex::GameObject* gameObject = transform->GetGameObjectPtr();
            // An inactive object is passed over, but the walk goes on to its parents.
            if (gameObject == nullptr || (!search.includeInactive && !gameObject->IsActiveInHierarchy()))
                continue;
            if (!Collect(type, *gameObject, search.single, found))
                return;
        }
        // With no Transform the loop above never ran, so the object itself is still to be
        // searched.
        if (root.QueryTransform() == nullptr && (search.includeInactive || root.IsActiveInHierarchy()))
            Collect(type, root, search.single, found);
        return;
    }
    // Downwards, depth first in child order, with an explicit stack: hierarchies may be very deep.
    if (!Collect(type, root, search.single, found))
        return;
    // The searched object has been collected by now, whether it is active or not; its Transform
    // goes on the stack only to reach the children.
    dynamic_array<const Transform*> pending(kMemTempAlloc);
    if (const Transform* transform = root.QueryTransform())
        pending.push_back(transform);
    TransformWalkBound bound;
    while (!pending.empty() && bound.Step())
    {
        const Transform* transform = pending.back();
        pending.pop_back();
        // Pushed from last to first, because the stack hands back the latest entry: children A, B,
        // C are pushed as C, B, A, and A is visited first, with all its descendants before B. A
        // child that is not pushed takes its whole subtree out of the search.
        for (int child = transform->GetChildCount() - 1; child >= 0; --child)
        {
            const Transform& next = transform->GetChild(child);
            const Orvex::GameObject* gameObject = next.GetGameObjectPtr();
            // Below an active object a child's own flag decides; below an inactive one (the searched
            // object itself may be inactive) nothing is active.
            if (gameObject != nullptr && (search.includeInactive || gameObject->IsActiveInHierarchy()))
                pending.push_back(&next);
        }
        // Already collected before the loop; without this test its components would be found
        // twice.
        if (transform == root.QueryTransform())
            continue;
        // The pointer can be used without a test, as a child without a game object was never
        // pushed.
        if (!Collect(type, *transform->GetGameObjectPtr(), search.single, found))
            return;
    }
}

// A script component is represented by its own instance, other components by a wrapper made or
// found for them.
ScriptingObjectPtr WrapperOf(Orvex::Component* component)
{
    if (component == nullptr)
        return nullptr;
    if (MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(component))
        return behaviour->GetInstance();
    return GetScriptingWrapper(component);
}

void FillList(Kestro::ListObject& list, const dynamic_array<Orvex::Component*>& found)
{
    const SInt32 count = SInt32(found.size());
    Kestro::Array* items = list.GetItems();
    // Keeps the list's array when it is long enough, which spares an allocation on repeated
    // queries.
    if (items == nullptr || items->GetLength() < count)
        items = ScriptingArrayNew(list.GetElementClass(), count);
    if (items == nullptr)
        return;
    for (SInt32 index = 0; index < count; ++index)
        ScriptingArraySetElement(items, index, WrapperOf(found[index]));
    // Clears the places behind the results. With 3 components in an array of 8, places 3 to 7 are
    // set to null, so the list does not keep objects from an earlier query alive.
    for (SInt32 index = count; index < items->GetLength(); ++index)
        ScriptingArraySetElement(items, index, nullptr);
    // Array and count are set together, after the elements are in place. If no array could be
    // made, the list was left as it was.
    list.SetItems(items, count);
}

ScriptingClassPtr ComponentScriptClass()
{
    const ScriptingManager* manager = PeekScriptingManager();
    return manager != nullptr ? manager->GetClassForClassID(ClassID(Component)) : nullptr;
}
} // namespace component_queries_detail

using namespace component_queries_detail;

ScriptingObjectPtr GetComponentsByScriptType(const ComponentSearchRecord& search)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(search.type);
    if (klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    const ComponentType type = ClassifyComponentType(klass);
    dynamic_array<Orvex::Component*> found(kMemTempAlloc);
    // Without a game object nothing is found, but the result still has its usual form: null, an
    // empty array or an emptied list.
    if (search.gameObject != nullptr)
    {
        if (!search.single)
            found.reserve(10);
        Search(search, type, found);
    }
    if (search.single)
        return found.empty() ? nullptr : WrapperOf(found[0]);
    if (search.resultList != nullptr)
    {
        // Only a List`1 has the layout filled here.
        if (search.resultList->GetClass()->GetGenericDefinition() != Kestro::ClassOf<Kestro::ListObject*>())
            RaiseArgumentException("The results list is not a list.");
        // The cast is valid only because of the generic definition checked just before.
        FillList(*reinterpret_cast<Kestro::ListObject*>(search.resultList), found);
        return nullptr;
    }
    // A typed array has elements of the requested class, otherwise of the general component class.
    // If that class is not known, the requested one is used.
    ScriptingClassPtr elementClass = search.typedArray ? klass : ComponentScriptClass();
    ScriptingArrayPtr array = ScriptingArrayNew(elementClass != nullptr ? elementClass : klass, SInt32(found.size()));
    if (array == nullptr)
        return nullptr;
    for (size_t index = 0; index < found.size(); ++index)
        ScriptingArraySetElement(array, SInt32(index), WrapperOf(found[index]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

ScriptingObjectPtr GetComponentByScriptType(Orvex::GameObject& gameObject, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    if (klass != nullptr)
    {
        const ComponentType kind = ClassifyComponentType(klass);
        // An engine class needs no list of matches, so the game object is asked directly. The
        // other kinds, and a null type with its exception, go through the general search.
        if (kind.kind == kEngineClass)
            return WrapperOf(gameObject.QueryComponentDerived(kind.classID));
    }
    ComponentSearchRecord search;
    search.gameObject = &gameObject;
    search.type = type;
    search.single = true;
    search.includeInactive = true;
    search.typedArray = true;
    return GetComponentsByScriptType(search);
}

ScriptingObjectPtr GetComponentByName(Orvex::GameObject& gameObject, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // An engine name is settled here: if the object has no such component the answer is null, and
    // scripts of the same name are not tried.
    const int classID = StringToClassID(name);
    if (classID >= 0 && IsDerivedFromClassID(classID, ClassID(Component)))
        return WrapperOf(gameObject.QueryComponentDerived(classID));

    ScriptingClassPtr klass = nullptr;
    if (MonoManager* manager = PeekMonoManager())
        if (MonoScript* script = FindMonoScriptByClassName(manager->GetScripts(), name))
            klass = script->GetClass();
    // Runs only if the script list gave no class. It takes the class from the first component on
    // this object whose full class name equals the name.
    for (int index = 0; klass == nullptr && index < gameObject.GetComponentCount(); ++index)
    {
        const MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(index));
        if (behaviour != nullptr && behaviour->GetClass() != nullptr && behaviour->GetScriptFullClassName() == name)
            klass = behaviour->GetClass();
    }
    if (klass == nullptr)
        return nullptr;
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        const MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(index));
        // A component whose class derives from the one found also matches, so asking for a base
        // script returns the first derived one in attachment order.
        if (behaviour != nullptr && behaviour->GetClass() != nullptr &&
            ScriptingClassHasParent(behaviour->GetClass(), klass))
            return behaviour->GetInstance();
    }
    return nullptr;
}
