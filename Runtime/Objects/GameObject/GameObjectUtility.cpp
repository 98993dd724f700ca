/*
 * Creates game objects, attaches components by script type and describes objects as log text.
 * Creation and attachment fetch the services and the scripting bridge through their getters on
 * every call and keep neither pointer afterwards, so absent services lead to a null result. The
 * text functions build on one another: the path text wraps the path, while the description stands
 * apart and asks the bridge for script class names. The only state held here is the dialog state,
 * shared by address with every caller.
 */
#include "Runtime/Objects/GameObject/GameObjectUtility.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/IGameObjectServices.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"

namespace
{
constinit UserAuthorizationDialogState s_UserAuthorizationDialogState{};
}

Orvex::GameObject* CreateGameObject(const char* name)
{
    IGameObjectServices* services = GetIGameObjectServices();
    if (services == nullptr)
        return nullptr;
    const char* const components[] = {"Transform"};
    // The last argument is the length of the components array and must change with it.
    return services->CreateGameObjectWithComponents(name ? name : "New Game Object", components, 1);
}

ScriptingObjectPtr AddComponentWithType(Orvex::GameObject& gameObject, ScriptingObjectPtr scriptType)
{
    IScriptingObjectBridge* bridge = GetIScriptingObjectBridge();
    // A missing bridge and an unresolvable type both end as a null class, so past the next check
    // the bridge is known to be non-null and is used without another test.
    ScriptingClassPtr klass = bridge ? bridge->ScriptingClassFromSystemType(scriptType) : nullptr;
    if (klass == nullptr)
    {
        WarningString("AddComponent asking for invalid type");
        return nullptr;
    }

    // Taken before the add, because the reference may no longer be usable once that call returns.
    const SInt32 gameObjectID = gameObject.GetInstanceID();
    IGameObjectServices* services = GetIGameObjectServices();
    CoreString error;
    Orvex::Component* component = nullptr;
    if (bridge->IsScriptComponentClass(klass))
    {
        // The script asset has to exist before the component is requested; one already found is
        // reused, so adding the same class twice makes a single asset.
        if (bridge->FindMonoScriptForClass(klass) == nullptr)
            bridge->CreateMonoScriptForClass(klass);
        if (services != nullptr)
            component = services->AddComponent(gameObject, ClassID(MonoBehaviour), klass, &error);
    }
    else
    {
        const char* className = bridge->ScriptingClassGetName(klass);
        const int classID = StringToClassID(className);
        // StringToClassID gives -1 for a name that matches no engine class, and the services are
        // then never asked.
        if (classID == -1)
        {
            WarningString(FormatString("AddComponent asking for \"%s\" which is not a Orvex engine type.", className));
            return nullptr;
        }
        if (services != nullptr)
            component = services->AddComponent(gameObject, classID, nullptr, &error);
    }

    if (component != nullptr)
        return bridge->GetScriptingWrapper(component);

    // The rules may have destroyed the game object: it is the context only while it exists.
    if (!error.empty())
    {
        // Looked up by the saved ID, not through the reference; 0 logs the message without a
        // context object.
        const bool gameObjectExists = DereferenceInstanceID(gameObjectID) != nullptr;
        LogEntryToConsole(error.c_str(), 0, __FILE__, __LINE__, kLog, gameObjectExists ? gameObjectID : 0);
    }
    return nullptr;
}

CoreString GetSceneHierarchyPath(const Object* object)
{
    const Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(object);
    if (gameObject == nullptr)
    {
        const Orvex::Component* component = CastObjectTo<Orvex::Component>(object);
        gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    }
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPathRelativeTo(nullptr) : CoreString();
}

CoreString GetSceneHierarchyPathText(const Object* object)
{
    const CoreString path = GetSceneHierarchyPath(object);
    return path.empty() ? path : CoreString(FormatString("Scene hierarchy path \"%s\"", path.c_str()).c_str());
}

CoreString GetObjectDescription(const Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    IScriptingObjectBridge* bridge = GetIScriptingObjectBridge();
    if (bridge != nullptr && IsDerivedFromClassID(object->GetClassID(), ClassID(MonoBehaviour)))
    {
        Object& component = const_cast<Object&>(*object);
        if (Object* script = Object::IDToPointer(bridge->GetScriptInstanceID(component)))
            type = bridge->GetScriptFullClassName(*script);
    }
    // Still empty for anything but a script component, and also when its script or the script's
    // class name can't be found; the engine class name then fills in.
    if (type.empty())
        type = std::string("OrvexEngine.") + object->GetClassName();
    return FormatString("%s (%s)", object->GetName(), type.c_str()).c_str();
}

UserAuthorizationDialogState* GetUserAuthorizationDialogState()
{
    return &s_UserAuthorizationDialogState;
}
