/*
 * Connects the engine's object model to the script runtime through three bridge objects and a
 * RectTransform hook. InstallScriptingBridges registers pointers to static instances, and
 * RemoveScriptingBridges sets them back to null. The object and thread bridges mostly forward to
 * global functions, while the liveness bridge allocates a Pass that lives from BeginLiveness to
 * EndLiveness and turns reached wrappers into instance IDs. The bridges hold no data members, so
 * what changes between calls lives in the runtime, the engine objects or the Pass.
 */
#include "Runtime/Mono/ScriptingBridges.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Loading/IScriptingLivenessBridge.h"
#include "Runtime/Objects/Loading/IScriptingThreadBridge.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"

namespace scripting_bridges_detail
{
class ObjectBridge final : public IScriptingObjectBridge
{
public:
    ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr wrapper) override
    {
        // The leading :: matters in these forwarders: the plain name would find this method again
        // and recurse without end.
        return ::ScriptingGCHandleNew(wrapper);
    }
    void ScriptingGCHandleFree(ScriptingGCHandle handle) override { ::ScriptingGCHandleFree(handle); }
    void ScriptingObjectSetInstanceID(ScriptingObjectPtr wrapper, SInt32 instanceID) override
    {
        ::ScriptingObjectSetInstanceID(wrapper, instanceID);
    }
    void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object) override
    {
        ::ScriptingObjectSetCachedPtr(wrapper, object);
    }

    ScriptingObjectPtr GetScriptingWrapper(Object* object) override { return ::GetScriptingWrapper(object); }

    ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr typeObject) override
    {
        return ::ScriptingClassFromSystemType(typeObject);
    }
    bool IsScriptComponentClass(ScriptingClassPtr klass) override
    {
        ScriptingClassPtr monoBehaviour = GetCoreModuleClassList().monoBehaviour;
        // Before the engine classes are bound, monoBehaviour is null and no class counts as a
        // script component. MonoBehaviour itself does count.
        return klass != nullptr && monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, monoBehaviour);
    }
    const char* ScriptingClassGetName(ScriptingClassPtr klass) override { return ::ScriptingClassGetName(klass); }

    Object* FindMonoScriptForClass(ScriptingClassPtr klass) override
    {
        MonoManager* manager = PeekMonoManager();
        // The known scripts belong to the manager, so without one no script can be found.
        return manager != nullptr ? ::FindMonoScriptForClass(manager->GetScripts(), klass) : nullptr;
    }
    Object* CreateMonoScriptForClass(ScriptingClassPtr klass) override { return ::CreateMonoScriptForClass(klass); }
    std::string GetScriptFullClassName(Object& script) override
    {
        MonoScript* monoScript = CastObjectTo<MonoScript>(&script);
        // An object that is not a MonoScript gives an empty name.
        return monoScript != nullptr ? std::string(monoScript->GetFullClassName().c_str()) : std::string();
    }

    // The script's order, looked up without loading it; 0 without a script.
    int GetScriptExecutionOrder(Object& scriptComponent) override
    {
        const MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(&scriptComponent);
        // Goes from the stored ID to an object already in memory. A script that is not loaded
        // therefore answers 0, which a caller cannot tell from a real order of 0.
        const MonoScript* script =
            behaviour != nullptr
                ? CastObjectTo<MonoScript>(Object::IDToPointerLocked(behaviour->GetScript().GetInstanceID()))
                : nullptr;
        return script != nullptr ? script->GetExecutionOrder() : 0;
    }
    SInt32 GetScriptInstanceID(Object& scriptComponent) override
    {
        const MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(&scriptComponent);
        // The ID is read from the component's reference, so the script itself need not be in
        // memory. 0 means the object is no MonoBehaviour.
        return behaviour != nullptr ? behaviour->GetScript().GetInstanceID() : 0;
    }
    void SetScriptBeforeRead(Object& scriptComponent, SInt32 scriptInstanceID, Object* script) override
    {
        if (MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(&scriptComponent))
            behaviour->SetScriptBeforeRead(scriptInstanceID, script);
    }
    void SetScriptFromSource(Object& scriptComponent, Object& source) override
    {
        MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(&scriptComponent);
        const MonoBehaviour* original = CastObjectTo<MonoBehaviour>(&source);
        // Both objects must be MonoBehaviours; otherwise the target keeps the script it has.
        if (behaviour == nullptr || original == nullptr)
            return;
        // The source's class takes precedence. Only a source without a class hands over its script
        // reference instead.
        if (ScriptingClassPtr klass = original->GetClass())
            behaviour->SetScriptClass(klass);
        else
            behaviour->SetScript(original->GetScript());
    }
};

class ThreadBridge final : public IScriptingThreadBridge
{
public:
    ScriptingDomainPtr ScriptingGetRootDomain() override { return ::ScriptingGetRootDomain(); }
    void ScriptingThreadAttach(ScriptingDomainPtr domain) override { ::ScriptingThreadAttach(domain); }
    ScriptingThreadPtr ScriptingGetCurrentThread() override { return ScriptingThreadCurrent(); }
    void ScriptingThreadDetach(ScriptingThreadPtr thread) override { ::ScriptingThreadDetach(thread); }
};

// The reachability pass reports wrappers of engine objects (OrvexEngine.Object and its subclasses)
// as the instance IDs they hold. Before the engine assembly's classes are bound there is no such
// class, hence nothing to report: the pass is then not run.
class LivenessBridge final : public IScriptingLivenessBridge
{
public:
    // A non-null result must be given to EndLiveness, which frees it. Null means there is no pass,
    // and the other methods taking a pass accept it and do nothing.
    LivenessPass BeginLiveness(int capacity, ReachedObjectsFunction report, void* userData) override
    {
        ScriptingClassPtr engineObject = GetCoreModuleClassList().object;
        if (engineObject == nullptr)
            return nullptr;
        // On the heap because its address is handed on as the user data for Report and has to stay
        // valid after this method returns.
        Pass* pass = ORVEX_NEW(Pass, kMemScriptManager)(report, userData);
        // Filtering by the engine object class means Report receives only wrappers, the objects
        // whose instance ID can be read.
        pass->state = ScriptingLivenessBegin(engineObject, capacity, &Pass::Report, pass, nullptr, nullptr);
        return pass;
    }
    void TraverseFromStatics(LivenessPass pass) override
    {
        if (pass != nullptr)
            ScriptingLivenessFromStatics(static_cast<Pass*>(pass)->state);
    }
    // A script component's wrapper is its script instance. Script components run no coroutines
    // yet, so the instance is the only root.
    void TraverseFromScriptComponent(Object& scriptComponent, LivenessPass pass) override
    {
        if (pass != nullptr)
            ScriptingLivenessFromRoot(scriptComponent.GetCachedScriptingObject(), static_cast<Pass*>(pass)->state);
    }
    void EndLiveness(LivenessPass pass) override
    {
        if (pass == nullptr)
            return;
        Pass* state = static_cast<Pass*>(pass);
        // The state goes first: it was begun with the Pass's address, so the Pass must outlive it.
        ScriptingLivenessEnd(state->state);
        ORVEX_DELETE(state, kMemScriptManager);
    }
    // Script components carry no script methods to run before they go yet.
    bool PrepareScriptComponentForUnload(Object& scriptComponent) override
    {
        // Tells only whether the component has a script instance; nothing is run.
        return scriptComponent.GetCachedScriptingObject() != nullptr;
    }

private:
    // What callers hold as an opaque LivenessPass. The casts above are unchecked, so only a value
    // from BeginLiveness may be passed in.
    struct Pass
    {
        Pass(ReachedObjectsFunction function, void* data)
            : report(function), userData(data), instanceIDs(kMemScriptManager)
        {
        }

        static void Report(ScriptingObjectPtr* objects, int count, void* userData)
        {
            Pass& pass = *static_cast<Pass*>(userData);
            // The buffer is reused by each report: after a batch of 3 IDs, a batch of 1 overwrites
            // the first and shrinks the size to 1. A receiver has to copy the IDs it wants to
            // keep. A wrapper whose engine object was destroyed contributes 0.
            pass.instanceIDs.resize(size_t(count));
            for (int i = 0; i < count; ++i)
                pass.instanceIDs[i] = ScriptingObjectGetInstanceID(objects[i]);
            pass.report(pass.instanceIDs.data(), count, pass.userData);
        }

        ScriptingLivenessState state = nullptr;
        ReachedObjectsFunction report;
        void* userData;
        dynamic_array<SInt32> instanceIDs;
    };
};

// Script-side layout drivers apply the values they control again. Only while the script manager
// exists; a script exception is logged by the invocation.
void SendReapplyDrivenProperties(UI::RectTransform& rectTransform)
{
    if (PeekMonoManager() == nullptr)
        return;
    // The method can be null even while the manager exists, as when the engine classes are not
    // bound; nothing is sent then.
    if (ScriptingMethodPtr method = GetCoreModuleClassList().rectTransform_SendReapplyDrivenProperties)
        InvokeWithObjectArgument(method, &rectTransform);
}

ObjectBridge s_ObjectBridge;
ThreadBridge s_ThreadBridge;
LivenessBridge s_LivenessBridge;
} // namespace scripting_bridges_detail

void InstallScriptingBridges()
{
    SetIScriptingObjectBridge(&scripting_bridges_detail::s_ObjectBridge);
    SetIScriptingThreadBridge(&scripting_bridges_detail::s_ThreadBridge);
    SetIScriptingLivenessBridge(&scripting_bridges_detail::s_LivenessBridge);
    SetRectTransformReapplyDrivenPropertiesHook(&scripting_bridges_detail::SendReapplyDrivenProperties);
}

// Only unregisters: the static bridge objects stay, so they can be installed again.
void RemoveScriptingBridges()
{
    SetIScriptingObjectBridge(nullptr);
    SetIScriptingThreadBridge(nullptr);
    SetIScriptingLivenessBridge(nullptr);
    SetRectTransformReapplyDrivenPropertiesHook(nullptr);
}
