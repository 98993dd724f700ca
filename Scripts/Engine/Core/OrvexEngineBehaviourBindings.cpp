/*
 * Carries script calls on behaviours, coroutines, script objects and asynchronous operations over
 * to the native engine. The instance calls resolve the script object to its native counterpart,
 * copy a managed string argument into a std::string where there is one, and forward to the engine
 * method. Coroutine and operation handles carry a native record that the handle's release call
 * takes out: a coroutine's is then let go of on the main thread, an operation's by an atomic
 * exchange and a Release. NewAsyncOperationHandle takes the reference that
 * AsyncOperation_InternalDestroy later gives back. Script code can reach these functions once the
 * registration function has run.
 */
#include "Scripts/Engine/Core/OrvexEngineBehaviourBindings.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Scripts/Engine/Core/Behaviours.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedStringArg.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptObjectCreation.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Loading/AsyncOperation.h"

#include <atomic>
#include <string>

namespace orvex_engine_behaviour_bindings
{
// Selects only the wording of the argument error in CheckedScriptComponent; the test itself is the
// same for starting and stopping.
enum CoroutineCheck
{
    kStartCheck,
    kStopCheck,
};

// The behaviour of a coroutine call: a null or dead instance raises the empty null-reference
// error, an engine object that is not a script component the argument error of the call's kind.
MonoBehaviour* CheckedScriptComponent(ScriptingObjectPtr self, CoroutineCheck check)
{
    // Resolved first, because the class test below reads through this pointer.
    Object* object = ScriptingReference<Object>::GetNative(self);
    // An instance ID of 0 is refused before the class is read, as the || stops there. The class
    // test accepts MonoBehaviour and what derives from it.
    if (ScriptingObjectGetInstanceID(self) == 0 || !IsDerivedFromClassID(object->GetClassID(), ClassID(MonoBehaviour)))
        RaiseArgumentException("%s", check == kStartCheck ? "Coroutines can only be started from a MonoBehaviour"
                                                          : "Coroutines can only be stopped on a MonoBehaviour");
    // The cast is unchecked and relies on the class test above, so it must stay after it.
    return static_cast<MonoBehaviour*>(object);
}

bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return ScriptingReference<Behaviour>::GetNative(self)->GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    // The change is noted before the instance is resolved and without comparing old and new
    // values, so setting the same value again is noted too.
    NotePictureChange("script setter");
    ScriptingReference<Behaviour>::GetNative(self)->SetEnabled(enabled);
}

bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    // Answered from whether the behaviour is added to its manager, not by combining the enabled
    // flag with the game object's state here.
    return ScriptingReference<Behaviour>::GetNative(self)->IsAddedToManager();
}

void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    // The overload without a name covers the pending invokes of the whole behaviour;
    // MonoBehaviour_CancelInvoke passes a name to narrow it to one method.
    ScriptingReference<MonoBehaviour>::GetNative(self)->CancelInvoke();
}

bool MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return ScriptingReference<MonoBehaviour>::GetNative(self)->IsInvoking();
}

void MonoBehaviour_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr methodName, float delay, float rate)
{
    MonoBehaviour* behaviour = ScriptingReference<MonoBehaviour>::GetNative(self);
    // Zero is let through because MonoBehaviour_Invoke uses it for a call that does not repeat.
    // Written as a negated test so that NaN, which fails both comparisons, is refused as well. For
    // example 0.5 and 0 pass, while 0.000005 and -1 raise.
    if (!(rate == 0.0F || rate > 0.00001F))
        RaiseOrvexException("Invoke repeat rate has to be larger than 0.00001F)");
    // The named copy owns the characters that c_str() points to, so it has to live until the
    // engine call below has returned.
    const std::string name = ManagedStringArg(methodName);
    behaviour->InvokeDelayed(name.c_str(), delay, rate);
}

void MonoBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float delay)
{
    // A rate of 0 passes the check in MonoBehaviour_InvokeRepeating, so both calls share one path
    // for resolving the instance and copying the name.
    MonoBehaviour_InvokeRepeating(self, methodName, delay, 0.0F);
}

void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MonoBehaviour* behaviour = ScriptingReference<MonoBehaviour>::GetNative(self);
    const std::string name = ManagedStringArg(methodName);
    behaviour->CancelInvoke(name.c_str());
}

bool MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    MonoBehaviour* behaviour = ScriptingReference<MonoBehaviour>::GetNative(self);
    const std::string name = ManagedStringArg(methodName);
    return behaviour->IsInvoking(name.c_str());
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    // Tested before the instance, so a null enumerator gets the null-reference error even where
    // the instance would have failed its own check.
    if (enumerator == nullptr)
        RaiseNullReferenceException("(null)");
    MonoBehaviour* behaviour = CheckedScriptComponent(self, kStartCheck);
    // The engine's result is not returned raw: WrapForScript turns it into the object the script
    // receives, the kind that MonoBehaviour_StopCoroutine_Auto later takes back.
    return Coroutine::WrapForScript(behaviour->StartCoroutineEnumerator(enumerator));
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                ScriptingObjectPtr value)
{
    // A null name is refused before the instance is checked and before the string is converted.
    // The value argument is passed on untested, so a null value reaches StartCoroutine as it is.
    if (methodName == nullptr)
        RaiseNullReferenceException("(null)");
    MonoBehaviour* behaviour = CheckedScriptComponent(self, kStartCheck);
    const std::string name = ManagedStringArg(methodName);
    return Coroutine::WrapForScript(behaviour->StartCoroutine(name.c_str(), value));
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    // Stopping by name resolves the instance through GetNative alone; the kStopCheck argument
    // error belongs to the calls that stop by enumerator or by handle.
    MonoBehaviour* behaviour = ScriptingReference<MonoBehaviour>::GetNative(self);
    const std::string name = ManagedStringArg(methodName);
    behaviour->StopCoroutine(name.c_str());
}

void MonoBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        RaiseNullReferenceException("(null)");
    CheckedScriptComponent(self, kStopCheck)->StopCoroutineEnumerator(enumerator);
}

void MonoBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr handle)
{
    // The handle is turned into its native coroutine before the instance is checked. The test
    // below is on that result, so it covers whatever handle FromScript answers with null.
    Coroutine* coroutine = Coroutine::FromScript(handle);
    if (coroutine == nullptr)
        RaiseNullReferenceException("(null)");
    CheckedScriptComponent(self, kStopCheck)->StopCoroutineObject(coroutine);
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    ScriptingReference<MonoBehaviour>::GetNative(self)->StopAllCoroutines();
}

bool MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return ScriptingReference<MonoBehaviour>::GetNative(self)->GetUseGUILayout();
}

void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, bool use)
{
    NotePictureChange("script setter");
    ScriptingReference<MonoBehaviour>::GetNative(self)->SetUseGUILayout(use);
}

// Has the void* signature that ReleaseNativeRecordOnMainThread calls back. The cast holds because
// Coroutine_ReleaseCoroutine passes it a Coroutine pointer.
void ReleaseCoroutineRecord(void* record)
{
    Coroutine::ReleaseTakenFromScript(static_cast<Coroutine*>(record));
}

// Runs from the handle's finaliser, on the finaliser thread, while the main thread may be stepping
// the coroutine: the record is let go of on the main thread.
void Coroutine_ReleaseCoroutine(ScriptingObjectPtr self)
{
    // Taking the record and releasing it are separate steps: the handle gives it up here, and the
    // release is handed to the main thread. When there is no record to take, nothing is handed
    // over.
    if (Coroutine* record = Coroutine::TakeFromScript(self))
        ReleaseNativeRecordOnMainThread(&ReleaseCoroutineRecord, record);
}

void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    CheckScriptableObjectConstructed(self);
}

ScriptingObjectPtr ScriptableObject_CreateInstance(ScriptingStringPtr className)
{
    const std::string name = ManagedStringArg(className);
    return CreateScriptableObject(name.c_str());
}

ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type)
{
    return CreateScriptableObjectFromType(type, true);
}
// The handle's record field, through the handle's own class (a request class derives from it).
Kestro::IntPtr& OperationField(ScriptingObjectPtr self)
{
    // Returned by reference so that callers can work on the field in place:
    // NewAsyncOperationHandle writes it and AsyncOperation_InternalDestroy exchanges it.
    return static_cast<OrvexEngine::AsyncOperation*>(self)->m_NativeRecord;
}

::AsyncOperation& Operation(ScriptingObjectPtr self)
{
    // A null handle and a handle whose record is gone end in the same error, so the accessors
    // below need no test of their own. After AsyncOperation_InternalDestroy the field is null and
    // they raise.
    void* record = self != nullptr ? OperationField(self).m_Value : nullptr;
    if (record == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<::AsyncOperation*>(record);
}

bool AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    return Operation(self).IsDone();
}

float AsyncOperation_get_progress(ScriptingObjectPtr self)
{
    return Operation(self).GetProgress();
}

int AsyncOperation_get_priority(ScriptingObjectPtr self)
{
    return Operation(self).GetPriority();
}

void AsyncOperation_set_priority(ScriptingObjectPtr self, int priority)
{
    NotePictureChange("script setter");
    // Refused before the record is looked at.
    if (priority < 0)
    {
        // A negative priority is logged and replaced rather than raised to the script: -5 logs the
        // error and then sets 0. The log entry appears even if the handle turns out to hold no
        // operation.
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    Operation(self).SetPriority(priority);
}

bool AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self)
{
    return Operation(self).GetAllowSceneActivation();
}

void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, bool allow)
{
    NotePictureChange("script setter");
    Operation(self).SetAllowSceneActivation(allow);
}

// The atomic release of the handle's reference: safe on the finaliser thread.
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    // A null handle is ignored here, where Operation would raise.
    if (self == nullptr)
        return;
    // One exchange: the finaliser and the main thread taking the record at once cannot both get it.
    void* record = std::atomic_ref<void*>(OperationField(self).m_Value).exchange(nullptr);
    // Only the caller that got the pointer out of the exchange releases it. A second call on the
    // same handle reads null and does nothing, so the handle's one reference is given back once.
    if (auto* operation = static_cast<::AsyncOperation*>(record))
        operation->Release();
}
} // namespace orvex_engine_behaviour_bindings

ScriptingObjectPtr NewAsyncOperationHandle(::AsyncOperation& operation, ScriptingClassPtr klass)
{
    // The class list is consulted only when the caller named no class. If that entry is null too,
    // the function returns before anything is allocated or retained.
    if (klass == nullptr)
        klass = GetCoreModuleClassList().asyncOperation;
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr handle = Kestro::Object::New(klass);
    // Retained before the pointer is stored, so the handle never points at an operation it holds
    // no reference to. AsyncOperation_InternalDestroy does the matching Release.
    operation.Retain();
    orvex_engine_behaviour_bindings::OperationField(handle).m_Value = &operation;
    return handle;
}

void RegisterOrvexEngineBehaviourBindings()
{
    using namespace orvex_engine_behaviour_bindings;
    // The text names the managed class and method that the function answers, so renaming either
    // side means changing the pair here. Parameter order and types have to match the managed
    // declaration as well.
    RegisterInternalCall("OrvexEngine.Behaviour::get_enabled", &Behaviour_get_enabled);
    RegisterInternalCall("OrvexEngine.Behaviour::set_enabled", &Behaviour_set_enabled);
    RegisterInternalCall("OrvexEngine.Behaviour::get_isActiveAndEnabled", &Behaviour_get_isActiveAndEnabled);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::Internal_CancelInvokeAll",
                         &MonoBehaviour_Internal_CancelInvokeAll);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::Internal_IsInvokingAll", &MonoBehaviour_Internal_IsInvokingAll);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::Invoke", &MonoBehaviour_Invoke);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::InvokeRepeating", &MonoBehaviour_InvokeRepeating);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::CancelInvoke", &MonoBehaviour_CancelInvoke);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::IsInvoking", &MonoBehaviour_IsInvoking);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::StartCoroutine_Auto", &MonoBehaviour_StartCoroutine_Auto);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::StartCoroutine", &MonoBehaviour_StartCoroutine);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::StopCoroutine", &MonoBehaviour_StopCoroutine);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto",
                         &MonoBehaviour_StopCoroutineViaEnumerator_Auto);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::StopCoroutine_Auto", &MonoBehaviour_StopCoroutine_Auto);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::StopAllCoroutines", &MonoBehaviour_StopAllCoroutines);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::get_useGUILayout", &MonoBehaviour_get_useGUILayout);
    RegisterInternalCall("OrvexEngine.MonoBehaviour::set_useGUILayout", &MonoBehaviour_set_useGUILayout);
    RegisterInternalCall("OrvexEngine.Coroutine::ReleaseCoroutine", &Coroutine_ReleaseCoroutine);
    RegisterInternalCall("OrvexEngine.AsyncOperation::get_isDone", &AsyncOperation_get_isDone);
    RegisterInternalCall("OrvexEngine.AsyncOperation::get_progress", &AsyncOperation_get_progress);
    RegisterInternalCall("OrvexEngine.AsyncOperation::get_priority", &AsyncOperation_get_priority);
    RegisterInternalCall("OrvexEngine.AsyncOperation::set_priority", &AsyncOperation_set_priority);
    RegisterInternalCall("OrvexEngine.AsyncOperation::get_allowSceneActivation",
                         &AsyncOperation_get_allowSceneActivation);
    RegisterInternalCall("OrvexEngine.AsyncOperation::set_allowSceneActivation",
                         &AsyncOperation_set_allowSceneActivation);
    RegisterInternalCall("OrvexEngine.AsyncOperation::InternalDestroy", &AsyncOperation_InternalDestroy);
    RegisterInternalCall("OrvexEngine.ScriptableObject::Internal_CreateScriptableObject",
                         &ScriptableObject_Internal_CreateScriptableObject);
    RegisterInternalCall("OrvexEngine.ScriptableObject::CreateInstance", &ScriptableObject_CreateInstance);
    RegisterInternalCall("OrvexEngine.ScriptableObject::CreateInstanceFromType",
                         &ScriptableObject_CreateInstanceFromType);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineBehaviourBindings);
