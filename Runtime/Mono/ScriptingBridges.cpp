#include "Runtime/Mono/ScriptingBridges.h"

#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Loading/IScriptingThreadBridge.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"

namespace scripting_bridges_detail
{
class ObjectBridge final : public IScriptingObjectBridge
{
public:
    ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr wrapper) override { return ::ScriptingGCHandleNew(wrapper); }
    void ScriptingGCHandleFree(ScriptingGCHandle handle) override { ::ScriptingGCHandleFree(handle); }
    void ScriptingObjectSetInstanceID(ScriptingObjectPtr wrapper, SInt32 instanceID) override
    {
        ::ScriptingObjectSetInstanceID(wrapper, instanceID);
    }
    void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object) override
    {
        ::ScriptingObjectSetCachedPtr(wrapper, object);
    }

    // A script component's wrapper is its script instance, which only the script component makes.
    ScriptingObjectPtr GetScriptingWrapper(Object* object) override
    {
        if (object == nullptr)
            return nullptr;
        if (ScriptingObjectPtr wrapper = object->GetCachedScriptingObject())
            return wrapper;
        if (object->GetClassID() == ClassID(MonoBehaviour))
            return nullptr;
        ScriptingObjectPtr wrapper = NewScriptingWrapperForClassID(object->GetClassID());
        if (wrapper == nullptr)
            return nullptr;
        // Wrappers may be made on the loading thread too: the first one bound wins.
        ObjectRegistryLock lock;
        if (ScriptingObjectPtr bound = object->GetCachedScriptingObject())
            return bound;
        ::ScriptingObjectSetInstanceID(wrapper, object->GetInstanceID());
        ::ScriptingObjectSetCachedPtr(wrapper, object);
        object->BindScriptingObject(wrapper);
        return wrapper;
    }

    ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject) override
    {
        return ::ScriptingClassFromSystemType(typeObject);
    }
    bool IsScriptComponentClass(ScriptingClassPtr klass) override
    {
        ScriptingClassPtr monoBehaviour = GetCoreModuleClassList().monoBehaviour;
        return klass != nullptr && monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, monoBehaviour);
    }
    const char* ScriptingClassGetName(ScriptingClassPtr klass) override { return ::ScriptingClassGetName(klass); }

    // Script assets and their execution orders come with the script component; until it exists no
    // class has an asset and every order is 0.
    Object* FindMonoScriptForClass(ScriptingClassPtr) override { return nullptr; }
    Object* CreateMonoScriptForClass(ScriptingClassPtr) override { return nullptr; }
    int GetScriptExecutionOrder(Object&) override { return 0; }
    SInt32 GetScriptInstanceID(Object&) override { return 0; }
    void SetScriptBeforeRead(Object&, SInt32, Object*) override {}
    std::string GetScriptFullClassName(Object&) override { return std::string(); }
};

class ThreadBridge final : public IScriptingThreadBridge
{
public:
    ScriptingDomainPtr ScriptingGetRootDomain() override { return ::ScriptingGetRootDomain(); }
    void ScriptingThreadAttach(ScriptingDomainPtr domain) override { ::ScriptingThreadAttach(domain); }
    ScriptingThreadPtr ScriptingGetCurrentThread() override { return ScriptingThreadCurrent(); }
    void ScriptingThreadDetach(ScriptingThreadPtr thread) override { ::ScriptingThreadDetach(thread); }
};

ObjectBridge s_ObjectBridge;
ThreadBridge s_ThreadBridge;
} // namespace scripting_bridges_detail

void InstallScriptingBridges()
{
    SetIScriptingObjectBridge(&scripting_bridges_detail::s_ObjectBridge);
    SetIScriptingThreadBridge(&scripting_bridges_detail::s_ThreadBridge);
}

void RemoveScriptingBridges()
{
    SetIScriptingObjectBridge(nullptr);
    SetIScriptingThreadBridge(nullptr);
}
