#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"

namespace coroutine_detail
{
// An engine yield class, found once it exists (classes live as long as the process).
ScriptingClassPtr EngineClass(ScriptingClassPtr& cache, const char* name)
{
    if (cache == nullptr)
        cache = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", name);
    return cache;
}

bool Derives(ScriptingClassPtr klass, ScriptingClassPtr& cache, const char* name)
{
    ScriptingClassPtr base = EngineClass(cache, name);
    return base != nullptr && ScriptingClassHasParent(klass, base);
}

template<typename T>
T* FirstField(ScriptingObjectPtr object, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(object), name);
    return field != nullptr ? reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field))
                            : nullptr;
}

void Schedule(Coroutine* coroutine, float delay, int mode)
{
    ++coroutine->refCount;
    GetDelayedCallManager().AddCall(&Coroutine::Continue, coroutine->owner->GetInstanceID(), delay, coroutine, 0.0F,
                                    &Coroutine::ContinueCleanup, mode);
}

void Link(Coroutine* waiter, Coroutine* awaited)
{
    awaited->continueWhenFinished = waiter;
    waiter->waitingFor = awaited;
}

ScriptingObjectPtr InvokeOnEnumerator(Coroutine* coroutine, ScriptingMethodPtr method, bool* threw)
{
    ScriptingInvocation invocation(method);
    invocation.target = coroutine->enumerator;
    invocation.contextInstanceID = coroutine->owner != nullptr ? coroutine->owner->GetInstanceID() : 0;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    *threw = exception != nullptr;
    return result;
}

void HandleYieldValue(Coroutine* coroutine, ScriptingObjectPtr value)
{
    static ScriptingClassPtr s_WaitForSeconds, s_WaitForFixedUpdate, s_WaitForEndOfFrame, s_Coroutine, s_WWW;
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    if (Derives(klass, s_WaitForSeconds, "WaitForSeconds"))
    {
        const float* seconds = FirstField<float>(value, "m_Seconds");
        Schedule(coroutine, seconds != nullptr ? *seconds : 0.0F, kDelayedCallFrame | kDelayedCallNextFrame);
    }
    else if (Derives(klass, s_WaitForFixedUpdate, "WaitForFixedUpdate"))
        Schedule(coroutine, 0.0F, kDelayedCallFixedStep);
    else if (Derives(klass, s_WaitForEndOfFrame, "WaitForEndOfFrame"))
        Schedule(coroutine, -1.0F, kDelayedCallEndOfFrame);
    else if (Derives(klass, s_WWW, "WWW"))
    {
        // Resumed from the delayed-call passes once the request is done; the wait holds the request,
        // so the script object may go meanwhile. A disposed request never resumes the coroutine.
        WWW** request = FirstField<WWW*>(value, "m_NativeRecord");
        if (request != nullptr && *request != nullptr)
        {
            ++coroutine->refCount;
            WWW::CallWhenDone(*request, &Coroutine::Continue, coroutine->owner, coroutine,
                              &Coroutine::ContinueCleanup);
        }
    }
    else if (FindMethodInClass(klass, "MoveNext", 0) != nullptr && FindMethodInClass(klass, "get_Current", 0) != nullptr)
    {
        ++coroutine->refCount;
        if (Coroutine* nested = coroutine->owner->CreateCoroutine(value, nullptr))
            Link(coroutine, nested);
        else
        {
            --coroutine->refCount;
            Schedule(coroutine, 0.0F, kDelayedCallFrame | kDelayedCallNextFrame);
        }
    }
    else if (Derives(klass, s_Coroutine, "Coroutine"))
    {
        Coroutine* awaited = Coroutine::FromScript(value);
        if (awaited == nullptr || awaited->owner == nullptr)
        {
            ++coroutine->refCount;
            Coroutine::Continue(coroutine->owner, coroutine);
            Coroutine::Release(coroutine);
        }
        else if (awaited->continueWhenFinished != nullptr)
            ErrorStringObject("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine "
                              "can wait for another coroutine!",
                              coroutine->owner);
        else
        {
            ++coroutine->refCount;
            Link(coroutine, awaited);
        }
    }
    else
        Schedule(coroutine, 0.0F, kDelayedCallFrame | kDelayedCallNextFrame);
}
} // namespace coroutine_detail

void Coroutine::Step(Coroutine* coroutine)
{
    ++coroutine->refCount;
    bool threw = false;
    ScriptingObjectPtr result = coroutine_detail::InvokeOnEnumerator(coroutine, coroutine->moveNext, &threw);
    const bool more = !threw && result != nullptr && *static_cast<bool*>(ScriptingValueUnbox(result));
    const int count = coroutine->refCount;
    Release(coroutine);
    if (count == 1 || threw)
        return;
    if (!more)
    {
        if (Coroutine* waiter = coroutine->continueWhenFinished)
        {
            coroutine->continueWhenFinished = nullptr;
            waiter->waitingFor = nullptr;
            if (waiter->owner != nullptr)
                Step(waiter);
            Release(waiter);
        }
        return;
    }
    if (coroutine->owner == nullptr)
        return;
    ScriptingObjectPtr value = coroutine_detail::InvokeOnEnumerator(coroutine, coroutine->current, &threw);
    if (threw)
        return;
    if (value == nullptr)
        coroutine_detail::Schedule(coroutine, 0.0F, kDelayedCallFrame | kDelayedCallNextFrame);
    else
        coroutine_detail::HandleYieldValue(coroutine, value);
}

void Coroutine::Release(Coroutine* coroutine)
{
    if (--coroutine->refCount > 0 || coroutine->referencedByScript)
        return;
    if (coroutine->refCount < 0)
        return;
    coroutine->listNode.RemoveFromList();
    ScriptingGCHandleFree(coroutine->handle);
    delete coroutine;
}

void Coroutine::Stop(Coroutine* coroutine)
{
    coroutine->listNode.RemoveFromList();
    coroutine->owner = nullptr;
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        coroutine->waitingFor = nullptr;
        awaited->continueWhenFinished = nullptr;
        Release(coroutine);
    }
    // A coroutine waiting for this one will not be resumed: its wait reference goes.
    if (Coroutine* waiter = coroutine->continueWhenFinished)
    {
        coroutine->continueWhenFinished = nullptr;
        waiter->waitingFor = nullptr;
        Release(waiter);
    }
}

void Coroutine::Continue(Object* owner, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (coroutine->owner == nullptr || owner != coroutine->owner)
    {
        ErrorString("Coroutine continue failure");
        return;
    }
    Step(coroutine);
}

void Coroutine::ContinueCleanup(void* userData)
{
    Release(static_cast<Coroutine*>(userData));
}

ScriptingObjectPtr Coroutine::WrapForScript(Coroutine* coroutine)
{
    static ScriptingClassPtr s_Class;
    if (coroutine == nullptr || coroutine_detail::EngineClass(s_Class, "Coroutine") == nullptr)
        return nullptr;
    ScriptingObjectPtr handle = ScriptingObjectNew(s_Class);
    if (handle == nullptr)
        return nullptr;
    coroutine->referencedByScript = true;
    *coroutine_detail::FirstField<Coroutine*>(handle, "m_NativeRecord") = coroutine;
    return handle;
}

Coroutine* Coroutine::FromScript(ScriptingObjectPtr handle)
{
    Coroutine** record = handle != nullptr ? coroutine_detail::FirstField<Coroutine*>(handle, "m_NativeRecord") : nullptr;
    return record != nullptr ? *record : nullptr;
}

void Coroutine::ReleaseFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->referencedByScript)
        return;
    coroutine->referencedByScript = false;
    if (coroutine->refCount == 0)
    {
        if (coroutine->listNode.IsInList())
            ErrorString("coroutine->IsInList()");
        ScriptingGCHandleFree(coroutine->handle);
        delete coroutine;
    }
}
