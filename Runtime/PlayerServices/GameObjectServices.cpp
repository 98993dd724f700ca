#include "Runtime/PlayerServices/GameObjectServices.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/IGameObjectServices.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/PlayerServices/ComponentRequirements.h"

#include <cstring>

namespace GameObjectServicesDetail
{
// Components to create, in creation order, and those collected so far.
struct PendingComponent
{
    int classID;
    ScriptingClassPtr scriptClass;
};
typedef dynamic_array<PendingComponent> PendingList;

const char* const kEngineScriptNamespace = "OrvexEngine";
const char kEngineNamePrefix[] = "OrvexEngine.";
// The hide flag of a game object made by an asset postprocessor.
constexpr UInt32 kHideFlagsGeneratedPrefab = kHideFlagsNotEditable;

bool Refuse(CoreString* error, const std::string& message)
{
    if (error != nullptr)
        *error += message.c_str();
    return false;
}

MonoScript* FindScriptOfClass(ScriptingClassPtr klass)
{
    MonoManager* manager = PeekMonoManager();
    return klass != nullptr && manager != nullptr ? FindMonoScriptForClass(manager->GetScripts(), klass) : nullptr;
}

// The script class that stands for the pending component: its own, or the one bound to its engine
// class.
ScriptingClassPtr ScriptClassOf(const PendingComponent& pending)
{
    if (pending.scriptClass != nullptr)
        return pending.scriptClass;
    ScriptingManager* manager = PeekScriptingManager();
    return manager != nullptr ? manager->GetClassForClassID(pending.classID) : nullptr;
}

bool IsOrDerivesFrom(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || ScriptingClassIsSubclassOf(klass, base));
}

// The engine's script helper method called with the class's System.Type. A helper that does not
// take one answers nothing.
ScriptingObjectPtr CallAttributeHelper(ScriptingMethodPtr method, ScriptingClassPtr klass)
{
    if (method == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddObject(ScriptingClassGetSystemType(klass));
    return invocation.InvokeChecked();
}

// Why a script cannot become a component; empty when it can.
std::string ScriptRefusal(const MonoScript& script)
{
    const int kind = script.GetScriptKind();
    if (kind == kScriptKindBehaviour)
        return std::string();
    const char* name = script.GetName();
    if (kind == kScriptKindDoesNotExist)
        return FormatString("Can't add script behaviour %s. The scripts file name does not match the name of the class "
                            "defined in the script!",
                            name);
    if (script.IsEditorScript())
        return FormatString("Can't add script behaviour %s because it is an editor script. To attach a script it "
                            "needs to be outside the 'Editor' folder.",
                            name);
    switch (kind)
    {
        case kScriptKindInterface:
            return FormatString("Can't add script behaviour %s. The script can't be an interface!", name);
        case kScriptKindAbstract:
            return FormatString("Can't add script behaviour %s. The script class can't be abstract!", name);
        case kScriptKindNotInitialized:
            return FormatString("Script %s has not finished compilation yet. Please wait until compilation of the "
                                "script has finished and try again.",
                                name);
        case kScriptKindGeneric:
            return FormatString("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name);
        default:
            return FormatString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
    }
}

// A required class must be concrete; an abstract one names the classes that would do.
bool CheckRequiredClassIsConcrete(const Orvex::GameObject& gameObject, int classID, CoreString* error)
{
    const ClassTypeRecord* record = FindClassTypeRecord(classID);
    if (record == nullptr || !record->isAbstract)
        return true;
    dynamic_array<int> concrete(kMemTempAlloc);
    FindDerivedClasses(classID, concrete, true);
    std::string names;
    for (int derived : concrete)
    {
        if (!names.empty())
            names += " or ";
        names += FormatString("'%s'", ClassIDToString(derived));
    }
    return Refuse(error, FormatString("Adding component failed. Add required component of type %s to the game "
                                      "object '%s' first.",
                                      names.c_str(), gameObject.GetName()));
}

bool CollectComponentsToAdd(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                            PendingList& toCreate, PendingList& pending, CoreString* error);

// Requirements a script class declares: each one not met yet is added, an engine class of the
// same name in the engine's namespace, else a script component of a class that has a script.
bool CollectScriptRequirements(Orvex::GameObject& gameObject, ScriptingClassPtr scriptClass, PendingList& toCreate,
                               PendingList& pending, CoreString* error)
{
    const CoreModuleClassList& engineClasses = GetCoreModuleClassList();
    ScriptingObjectPtr result =
        CallAttributeHelper(engineClasses.attributeHelperEngine_GetRequiredComponents, scriptClass);
    ScriptingArrayPtr required = reinterpret_cast<ScriptingArrayPtr>(result);
    const SInt32 count = ScriptingArrayLength(required);
    for (SInt32 i = 0; i < count; ++i)
    {
        ScriptingClassPtr type =
            ScriptingClassFromSystemType(ScriptingArrayGetElement<ScriptingObjectPtr>(required, i));
        if (type == nullptr)
            continue;
        bool met = false;
        for (const PendingComponent& entry : pending)
            met = met || IsOrDerivesFrom(ScriptClassOf(entry), type);
        for (int c = 0; c < gameObject.GetComponentCount() && !met; ++c)
        {
            const Orvex::Component* component = gameObject.GetComponentPtrAtIndex(c);
            met = component != nullptr && ComponentMatchesScriptClass(*component, type);
        }
        if (met)
            continue;

        int requiredClassID = -1;
        ScriptingClassPtr requiredScript = nullptr;
        if (std::strcmp(ScriptingClassGetNamespace(type), kEngineScriptNamespace) == 0)
        {
            const int engineClassID = StringToClassID(ScriptingClassGetName(type));
            if (engineClassID != -1 && IsDerivedFromClassID(engineClassID, ClassID(Component)))
                requiredClassID = engineClassID;
        }
        if (requiredClassID == -1)
        {
            // A class without a script cannot be added: the requirement is let go.
            if (FindScriptOfClass(type) == nullptr)
                continue;
            requiredClassID = ClassID(MonoBehaviour);
            requiredScript = type;
        }
        if (!CheckRequiredClassIsConcrete(gameObject, requiredClassID, error) ||
            !CollectComponentsToAdd(gameObject, requiredClassID, requiredScript, toCreate, pending, error))
            return false;
    }
    return true;
}

bool CollectScriptRules(Orvex::GameObject& gameObject, ScriptingClassPtr scriptClass, PendingList& toCreate,
                        PendingList& pending, CoreString* error)
{
    const MonoScript* script = FindScriptOfClass(scriptClass);
    if (script == nullptr)
        return true;
    const std::string refusal = ScriptRefusal(*script);
    if (!refusal.empty())
        return Refuse(error, refusal);

    // A script class marked for one component per game object, or derived from one that is.
    ScriptingClassPtr single = ScriptingClassFromSystemType(CallAttributeHelper(
        GetCoreModuleClassList().attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, scriptClass));
    if (single != nullptr)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            const MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(i));
            ScriptingClassPtr existing = behaviour != nullptr ? behaviour->GetClass() : nullptr;
            if (!IsOrDerivesFrom(existing, single))
                continue;
            const char* scriptName = ScriptingClassGetName(scriptClass);
            if (existing == single)
                return Refuse(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game "
                                                  "object!",
                                                  scriptName, gameObject.GetName(), ScriptingClassGetName(existing)));
            return Refuse(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game "
                                              "object!\nA GameObject can only contain one '%s' component.",
                                              scriptName, gameObject.GetName(), ScriptingClassGetName(existing),
                                              ScriptingClassGetName(single)));
        }
    }
    return CollectScriptRequirements(gameObject, scriptClass, toCreate, pending, error);
}

bool CollectComponentsToAdd(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                            PendingList& toCreate, PendingList& pending, CoreString* error)
{
    const char* className = ClassIDToString(classID);
    const char* name = gameObject.GetName();
    if (gameObject.IsBeingDestroyed())
        return Refuse(error, "Can't add component to object that is being destroyed.");
    if (!IsDerivedFromClassID(classID, ClassID(Component)))
        return Refuse(error,
                      FormatString("Can't add component because '%s' is not derived from Component.", className));
    const dynamic_array<int>& conflicts = GetConflictingComponentClasses(classID);
    for (const Orvex::GameObject::ComponentPair& entry : gameObject.GetComponentList())
    {
        for (int conflict : conflicts)
        {
            if (entry.component != nullptr && IsDerivedFromClassID(entry.classID, conflict))
                return Refuse(error, FormatString("Can't add component '%s' to %s because it conflicts with the "
                                                  "existing '%s' derived component!",
                                                  className, name, ClassIDToString(entry.classID)));
        }
    }
    for (const PendingComponent& entry : pending)
    {
        for (int conflict : conflicts)
        {
            if (IsDerivedFromClassID(entry.classID, conflict))
                return Refuse(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' "
                                                  "derived component!",
                                                  className, name, ClassIDToString(entry.classID)));
        }
    }
    if (gameObject.QueryComponentDerived(classID) != nullptr && !IsMultipleComponentAllowed(classID))
        return Refuse(error, FormatString("Can't add component '%s' to %s because such a component is already added to "
                                          "the game object!",
                                          className, name));
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & kHideFlagsGeneratedPrefab))
        return Refuse(error, FormatString("Can't add component '%s' to %s because the game object is a generated "
                                          "prefab and can only be modified through an AssetPostprocessor.",
                                          className, name));
    const ClassTypeRecord* record = FindClassTypeRecord(classID);
    if (record == nullptr || record->isAbstract)
        return Refuse(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of "
                                          "type that is derived from '%s' instead.",
                                          className, className));

    pending.push_back(PendingComponent{classID, scriptClass});
    for (int required : GetRequiredComponentClasses(classID))
    {
        bool present = gameObject.QueryComponentDerived(required) != nullptr;
        for (const PendingComponent& entry : pending)
            present = present || IsDerivedFromClassID(entry.classID, required);
        if (present)
            continue;
        if (!CheckRequiredClassIsConcrete(gameObject, required, error) ||
            !CollectComponentsToAdd(gameObject, required, nullptr, toCreate, pending, error))
            return false;
    }
    if (classID == ClassID(MonoBehaviour) && scriptClass != nullptr &&
        !CollectScriptRules(gameObject, scriptClass, toCreate, pending, error))
        return false;
    toCreate.push_back(PendingComponent{classID, scriptClass});
    return true;
}

Orvex::Component* AddComponentUnchecked(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                        MonoScript* script, CoreString* error)
{
    if (classID == ClassID(Transform) && gameObject.QueryComponentExact(ClassID(Transform)) != nullptr)
    {
        Refuse(error, FormatString("Can't add a %s component because one is already added.", ClassIDToString(classID)));
        return nullptr;
    }
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    Orvex::Component* component = CastObjectTo<Orvex::Component>(object);
    if (component == nullptr)
    {
        DestroySingleObject(object);
        Refuse(error, FormatString("Can't add component because the component '%s' can't be produced.",
                                   ClassIDToString(classID)));
        return nullptr;
    }
    component->InitializeDefaults();
    gameObject.AddComponentInternal(*component);

    if (MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(component))
    {
        const SInt32 instanceID = behaviour->GetInstanceID();
        if (script != nullptr)
            behaviour->SetScript(PPtr<MonoScript>(script));
        else if (scriptClass != nullptr)
            behaviour->SetScriptClass(scriptClass);
        // The script's own start-up code may have destroyed it.
        if (Object::IDToPointer(instanceID) == nullptr)
            return nullptr;
    }
    component->InitializeDefaults();
    component->Reset();
    if (classID == ClassID(Transform) || classID == ClassID(RectTransform))
        gameObject.EnsureSingleTransform(true, true);
    const SInt32 componentID = component->GetInstanceID();
    MessageData added = MessageData::Pointer(component, ClassID(Component));
    gameObject.SendMessage(kOnDidAddComponent, added);
    component->PostLoad(kPostLoadCreatedFromCode);
    // A script woken by the post-load step may have destroyed it (or its game object) at once.
    return Object::IDToPointer(componentID) != nullptr ? component : nullptr;
}

Orvex::GameObject* CreateGameObject(const char* name, bool active, const UInt32* hideFlags, const char* const* names,
                                    size_t count)
{
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
    if (hideFlags != nullptr)
        gameObject->SetHideFlags(*hideFlags);
    gameObject->InitializeDefaults();
    gameObject->SetName(name);
    gameObject->PostLoad(kPostLoadCreatedFromCode);
    if (active)
        gameObject->Activate();
    AddComponentsByName(*gameObject, names, count);
    return gameObject;
}

class PlayerGameObjectServices final : public IGameObjectServices
{
public:
    Orvex::Component* AddComponent(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                   CoreString* error) override
    {
        return ::AddComponent(gameObject, classID, scriptClass, error);
    }
    Orvex::Component* AddComponentWithScriptClass(Orvex::GameObject& gameObject, int classID,
                                                  ScriptingClassPtr scriptClass, CoreString* error) override
    {
        return ::AddComponentWithScriptClass(gameObject, classID, scriptClass, error);
    }
    Orvex::GameObject* CreateGameObjectWithComponents(const char* name, const char* const* componentNames,
                                                      size_t componentCount) override
    {
        return ::CreateGameObjectWithComponents(name, componentNames, componentCount);
    }
    void GetComponentConflictList(int classID, dynamic_array<int>& result) override
    {
        const dynamic_array<int>& conflicts = GetConflictingComponentClasses(classID);
        result.assign(conflicts.begin(), conflicts.end());
    }
};

PlayerGameObjectServices s_Services;
} // namespace GameObjectServicesDetail

Orvex::Component* AddComponent(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                               CoreString* error)
{
    using namespace GameObjectServicesDetail;
    PendingList toCreate(kMemTempAlloc);
    PendingList pending(kMemTempAlloc);
    if (!CollectComponentsToAdd(gameObject, classID, scriptClass, toCreate, pending, error) || toCreate.empty())
        return nullptr;
    // A component's script may destroy the game object when it wakes: nothing is added after that.
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    Orvex::Component* component = nullptr;
    for (const PendingComponent& entry : toCreate)
    {
        if (Object::IDToPointer(gameObjectID) == nullptr)
            return nullptr;
        CoreString failure;
        component = AddComponentWithScriptClass(gameObject, entry.classID, entry.scriptClass, &failure);
        if (!failure.empty() && error != nullptr)
            *error += failure;
    }
    return component;
}

Orvex::Component* AddComponentWithScriptClass(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                              CoreString* error)
{
    using namespace GameObjectServicesDetail;
    MonoScript* script = scriptClass != nullptr ? FindScriptOfClass(scriptClass) : nullptr;
    return AddComponentUnchecked(gameObject, classID, scriptClass, script, error);
}

Orvex::Component* AddComponentByName(Orvex::GameObject& gameObject, const char* name, CoreString* error)
{
    using namespace GameObjectServicesDetail;
    constexpr size_t kPrefixLength = sizeof(kEngineNamePrefix) - 1;
    if (std::strncmp(name, kEngineNamePrefix, kPrefixLength) == 0)
        name += kPrefixLength;
    const int classID = StringToClassID(name);
    if (classID != -1 && IsDerivedFromClassID(classID, ClassID(Component)))
        return AddComponent(gameObject, classID, nullptr, error);
    MonoManager* manager = PeekMonoManager();
    if (MonoScript* script = manager != nullptr ? FindMonoScriptByClassName(manager->GetScripts(), name) : nullptr)
        return AddComponent(gameObject, ClassID(MonoBehaviour), script->GetClass(), error);
    if (classID == -1)
        Refuse(error, FormatString("Can't add component because class '%s' doesn't exist!", name));
    else
        Refuse(error, FormatString("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

void AddComponentsByName(Orvex::GameObject& gameObject, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        CoreString error;
        if (AddComponentByName(gameObject, names[i], &error) == nullptr)
            ErrorString(error.c_str());
    }
}

Orvex::GameObject* CreateGameObjectWithComponents(const char* name, const char* const* names, size_t count)
{
    return GameObjectServicesDetail::CreateGameObject(name, true, nullptr, names, count);
}

Orvex::GameObject* CreateGameObjectWithComponents(const char* name, std::initializer_list<const char*> names)
{
    return CreateGameObjectWithComponents(name, names.begin(), names.size());
}

Orvex::GameObject* CreateGameObjectWithHideFlags(const char* name, bool active, UInt32 hideFlags,
                                                 std::initializer_list<const char*> names)
{
    return GameObjectServicesDetail::CreateGameObject(name, active, &hideFlags, names.begin(), names.size());
}

bool ComponentMatchesScriptClass(const Orvex::Component& component, ScriptingClassPtr klass)
{
    ScriptingClassPtr own = nullptr;
    if (const MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(&component))
        own = behaviour->GetClass();
    else if (ScriptingManager* manager = PeekScriptingManager())
        own = manager->GetClassForClassID(component.GetClassID());
    return GameObjectServicesDetail::IsOrDerivesFrom(own, klass);
}

Orvex::Component* GetComponentOfClassOrScript(const Orvex::GameObject& gameObject, int classID,
                                              ScriptingClassPtr scriptClass)
{
    if (classID != ClassID(MonoBehaviour) || scriptClass == nullptr)
        return gameObject.QueryComponentDerived(classID);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour != nullptr && behaviour->GetInstance() != nullptr &&
            GameObjectServicesDetail::IsOrDerivesFrom(behaviour->GetClass(), scriptClass))
            return behaviour;
    }
    return nullptr;
}

Orvex::Component* GetComponentInParentsExact(const Orvex::GameObject& gameObject, int classID)
{
    if (Orvex::Component* own = gameObject.QueryComponentExact(classID))
        return own;
    const Transform* transform = gameObject.QueryTransform();
    TransformWalkBound bound;
    for (const Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
         father != nullptr && bound.Step(); father = father->GetParent())
    {
        const Orvex::GameObject* fatherObject = father->GetGameObjectPtr();
        if (Orvex::Component* found = fatherObject != nullptr ? fatherObject->QueryComponentExact(classID) : nullptr)
            return found;
    }
    return nullptr;
}

void InstallGameObjectServices()
{
    SetIGameObjectServices(&GameObjectServicesDetail::s_Services);
}

void UninstallGameObjectServices()
{
    SetIGameObjectServices(nullptr);
}
