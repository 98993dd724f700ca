#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/YieldInstructionWait.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"

#include <atomic>
#include <utility>

namespace coroutine_detail
{
// Finished records that a script handle still holds (main thread).
List<Coroutine> s_KeptForScript;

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

// Only a coroutine that still has its owner is scheduled: a script call may have stopped it.
void Schedule(Coroutine* coroutine, float delay, int mode)
{
    if (coroutine->owner == nullptr)
        return;
    ++coroutine->refCount;
    GetDelayedCallManager().AddCall(&Coroutine::Continue, coroutine->owner->GetInstanceID(), delay, coroutine, 0.0F,
                                    &Coroutine::ContinueCleanup, mode);
}

void Link(Coroutine* waiter, Coroutine* awaited)
{
    awaited->continueWhenFinished = waiter;
    waiter->waitingFor = awaited;
}

void Unlink(Coroutine* waiter, Coroutine* awaited)
{
    awaited->continueWhenFinished = nullptr;
    waiter->waitingFor = nullptr;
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

// What a yielded value asks for, tested in this order.
enum YieldKind
{
    kYieldSeconds,
    kYieldFixedUpdate,
    kYieldEndOfFrame,
    kYieldFaceWait,
    kYieldEnumerator,
    kYieldCoroutine,
    kYieldOther,
};

YieldKind ClassifyYieldValue(ScriptingObjectPtr value)
{
    static ScriptingClassPtr s_WaitForSeconds, s_WaitForFixedUpdate, s_WaitForEndOfFrame, s_Coroutine;
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    if (Derives(klass, s_WaitForSeconds, "WaitForSeconds"))
        return kYieldSeconds;
    if (Derives(klass, s_WaitForFixedUpdate, "WaitForFixedUpdate"))
        return kYieldFixedUpdate;
    if (Derives(klass, s_WaitForEndOfFrame, "WaitForEndOfFrame"))
        return kYieldEndOfFrame;
    if (FindYieldInstructionWait(value) != nullptr)
        return kYieldFaceWait;
    if (FindMethodInClass(klass, "MoveNext", 0) != nullptr && FindMethodInClass(klass, "get_Current", 0) != nullptr)
        return kYieldEnumerator;
    if (Derives(klass, s_Coroutine, "Coroutine"))
        return kYieldCoroutine;
    return kYieldOther;
}

// Waits for the coroutine the handle stands for: at once when it is done, never for a second
// waiter (logged), else when it ends.
void WaitForCoroutine(Coroutine* coroutine, ScriptingObjectPtr handle)
{
    Coroutine* awaited = Coroutine::FromScript(handle);
    if (awaited == nullptr || awaited->done || awaited->owner == nullptr)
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

// A script face's yield instruction (a web request): the face resumes the coroutine; the wait
// holds a reference, which its cleanup lets go of. One the face does not take never resumes.
void WaitForFaceInstruction(Coroutine* coroutine, ScriptingObjectPtr instruction)
{
    IYieldInstructionWait* wait = FindYieldInstructionWait(instruction);
    ++coroutine->refCount;
    if (wait == nullptr ||
        !wait->Wait(instruction, &Coroutine::Continue, coroutine->owner, coroutine, &Coroutine::ContinueCleanup))
        --coroutine->refCount;
}

// Runs the enumerator as a nested coroutine that this one waits for; next frame when it ended in
// its first step. That step may stop this coroutine (or destroy the owner): a stopped coroutine
// waits for nothing, and the nested one, when it goes on, runs on by itself.
void WaitForNestedEnumerator(Coroutine* coroutine, ScriptingObjectPtr enumerator)
{
    ++coroutine->refCount;
    Coroutine* nested = coroutine->owner->CreateCoroutine(enumerator, nullptr);
    if (nested != nullptr && coroutine->owner != nullptr)
        Link(coroutine, nested);
    else
    {
        Coroutine::Release(coroutine);
        Schedule(coroutine, 0.0F, kDelayedCallFrame | kDelayedCallNextFrame);
    }
}

void HandleYieldValue(Coroutine* coroutine, ScriptingObjectPtr value)
{
    switch (ClassifyYieldValue(value))
    {
        case kYieldSeconds:
        {
            const float* seconds = FirstField<float>(value, "m_Seconds");
            Schedule(coroutine, seconds != nullptr ? *seconds : 0.0F, kDelayedCallFrame | kDelayedCallNextFrame);
            break;
        }
        case kYieldFixedUpdate: Schedule(coroutine, 0.0F, kDelayedCallFixedStep); break;
        case kYieldEndOfFrame: Schedule(coroutine, -1.0F, kDelayedCallEndOfFrame); break;
        case kYieldFaceWait: WaitForFaceInstruction(coroutine, value); break;
        case kYieldEnumerator: WaitForNestedEnumerator(coroutine, value); break;
        case kYieldCoroutine: WaitForCoroutine(coroutine, value); break;
        case kYieldOther: Schedule(coroutine, 0.0F, kDelayedCallFrame | kDelayedCallNextFrame); break;
    }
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
            coroutine_detail::Unlink(waiter, coroutine);
            if (waiter->owner != nullptr)
                Step(waiter);
            Release(waiter);
        }
        return;
    }
    if (coroutine->owner == nullptr)
        return;
    ScriptingObjectPtr value = coroutine_detail::InvokeOnEnumerator(coroutine, coroutine->current, &threw);
    // get_Current is script code too: it may have stopped the coroutine or destroyed the owner.
    if (threw || coroutine->owner == nullptr)
        return;
    if (value == nullptr)
        coroutine_detail::Schedule(coroutine, 0.0F, kDelayedCallFrame | kDelayedCallNextFrame);
    else
        coroutine_detail::HandleYieldValue(coroutine, value);
}

void Coroutine::Release(Coroutine* coroutine)
{
    if (--coroutine->refCount != 0)
        return;
    // Finished: nothing will step it again. A handle held by script keeps the record (its
    // finaliser frees it), so that yielding the handle later goes on at once.
    coroutine->done = true;
    if (Coroutine* waiter = coroutine->continueWhenFinished)
    {
        coroutine_detail::Unlink(waiter, coroutine);
        Release(waiter);
    }
    if (Coroutine* awaited = coroutine->waitingFor)
        coroutine_detail::Unlink(coroutine, awaited);
    coroutine->listNode.RemoveFromList();
    ScriptingGCHandleFree(coroutine->handle);
    coroutine->handle = 0;
    coroutine->enumerator = nullptr;
    if (!coroutine->referencedByScript)
        delete coroutine;
    else
        coroutine_detail::s_KeptForScript.PushBack(coroutine->keptNode);
}

void Coroutine::Stop(Coroutine* coroutine)
{
    coroutine->listNode.RemoveFromList();
    coroutine->owner = nullptr;
    // A coroutine waiting for this one is let go of when this one's last reference goes.
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        coroutine_detail::Unlink(coroutine, awaited);
        Release(coroutine);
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
    coroutine->scriptHandle = handle;
    *coroutine_detail::FirstField<Coroutine*>(handle, "m_NativeRecord") = coroutine;
    return handle;
}

Coroutine* Coroutine::FromScript(ScriptingObjectPtr handle)
{
    Coroutine** record =
        handle != nullptr ? coroutine_detail::FirstField<Coroutine*>(handle, "m_NativeRecord") : nullptr;
    return record != nullptr ? *record : nullptr;
}

Coroutine* Coroutine::TakeFromScript(ScriptingObjectPtr handle)
{
    Coroutine** record =
        handle != nullptr ? coroutine_detail::FirstField<Coroutine*>(handle, "m_NativeRecord") : nullptr;
    // One exchange decides who takes the record: the handle's finaliser (on its own thread) or the
    // main thread letting go of it first. The record itself is not touched here.
    return record != nullptr ? std::atomic_ref<Coroutine*>(*record).exchange(nullptr) : nullptr;
}

void Coroutine::ReleaseFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->referencedByScript)
        return;
    // Let go of without its handle's finaliser (the caller holds the handle, so it is alive): the
    // handle forgets the record too, so that the finaliser, when it runs, finds nothing to let go of.
    if (coroutine->scriptHandle != nullptr)
        TakeFromScript(coroutine->scriptHandle);
    ReleaseTakenFromScript(coroutine);
}

void Coroutine::ReleaseTakenFromScript(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->referencedByScript)
        return;
    // The handle no longer holds the record (and may be gone): it is never read again.
    coroutine->scriptHandle = nullptr;
    coroutine->referencedByScript = false;
    if (coroutine->done)
    {
        coroutine->keptNode.RemoveFromList();
        if (coroutine->listNode.IsInList())
            ErrorString("coroutine->IsInList()");
        delete coroutine;
    }
}

void Coroutine::FreeRecordsKeptForScript()
{
    List<Coroutine>& kept = coroutine_detail::s_KeptForScript;
    while (!kept.IsEmpty())
    {
        Coroutine* coroutine = &*kept.begin();
        coroutine->keptNode.RemoveFromList();
        // The handle was not finalised (that would have taken the record): it forgets the record.
        if (coroutine->scriptHandle != nullptr)
            TakeFromScript(coroutine->scriptHandle);
        delete coroutine;
    }
}
