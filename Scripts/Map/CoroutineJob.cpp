/*
 * Drives a script coroutine through a run loop that can be paused, killed or given children, and
 * reports its end once. StartJob wraps the job in a CoroutineJobRunLoop and hands that to the
 * manager's StartCoroutine; from then on the scheduler calls MoveNext, which reads the job's flags
 * at its steps. Pausing and killing therefore only change fields, and take effect when the loop is
 * next stepped. Once the coroutine has ended, the loop works through the child stack and then
 * raises the termination event.
 */
#include "Scripts/Map/CoroutineJob.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Invoke.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Map/MapImage.h"

#include <chrono>
#include <cmath>

KESTRO_CLASS(OrvexSlippyMap::JobEventArgs, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "JobEventArgs")
{
    using OrvexSlippyMap::JobEventArgs;
    c.Field("m_WasKilled", &JobEventArgs::m_WasKilled, Kestro::kFieldPrivate);
    c.Field("m_Owner", &JobEventArgs::m_Owner, Kestro::kFieldPrivate);
    c.Method<&JobEventArgs::get_WasKilled>("get_WasKilled");
    c.Method<&JobEventArgs::get_Owner>("get_Owner");
}

KESTRO_CLASS(OrvexSlippyMap::CoroutineJob, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "CoroutineJob")
{
    using OrvexSlippyMap::CoroutineJob;
    c.Field("m_Running", &CoroutineJob::m_Running, Kestro::kFieldPrivate);
    c.Field("m_Paused", &CoroutineJob::m_Paused, Kestro::kFieldPrivate);
    c.Field("m_Killed", &CoroutineJob::m_Killed, Kestro::kFieldPrivate);
    c.Field("m_RunLoopStarted", &CoroutineJob::m_RunLoopStarted, Kestro::kFieldPrivate);
    c.Field("m_Ended", &CoroutineJob::m_Ended, Kestro::kFieldPrivate);
    c.Field("m_Coroutine", &CoroutineJob::m_Coroutine, Kestro::kFieldPrivate);
    c.Field("m_Owner", &CoroutineJob::m_Owner, Kestro::kFieldPrivate);
    c.Field("m_ChildJobStack", &CoroutineJob::m_ChildJobStack, Kestro::kFieldPrivate);
    c.Field("m_TerminationHandlers", &CoroutineJob::m_TerminationHandlers, Kestro::kFieldPrivate);
    c.Field("m_KillDeadline", &CoroutineJob::m_KillDeadline, Kestro::kFieldPrivate);
    c.Field("m_HasKillDeadline", &CoroutineJob::m_HasKillDeadline, Kestro::kFieldPrivate);
    c.Constructor<&CoroutineJob::Ctor>();
    // Scripts see two constructors, told apart by their parameters: this one takes the extra
    // shouldStart flag.
    c.Method<&CoroutineJob::CtorStarting>(".ctor", Kestro::kMethodPublic | Kestro::kMethodHideBySig |
                                                       Kestro::kMethodSpecialName | Kestro::kMethodRTSpecialName);
    c.Method<&CoroutineJob::get_Running>("get_Running");
    c.Method<&CoroutineJob::get_Paused>("get_Paused");
    c.Method<&CoroutineJob::StartJob>("StartJob");
    c.Method<&CoroutineJob::PauseJob>("PauseJob");
    c.Method<&CoroutineJob::UnpauseJob>("UnpauseJob");
    c.Method<&CoroutineJob::KillJob>("KillJob");
    // An overload of KillJob to scripts, told apart by its delay parameter.
    c.Method<&CoroutineJob::KillJobAfter>("KillJob");
    c.Method<&CoroutineJob::AddTerminationHandler>("add_JobTerminationEvent");
    c.Method<&CoroutineJob::RemoveTerminationHandler>("remove_JobTerminationEvent");
    c.Method<&CoroutineJob::CreateAndAddChildJob>("CreateAndAddChildJob");
    c.Method<&CoroutineJob::AddChildJob>("AddChildJob");
    c.Method<&CoroutineJob::RemoveChildJob>("RemoveChildJob");
}

KESTRO_CLASS(OrvexSlippyMap::CoroutineJobRunLoop, Kestro::Object, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "CoroutineJobRunLoop")
{
    using OrvexSlippyMap::CoroutineJobRunLoop;
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Job", &CoroutineJobRunLoop::m_Job, Kestro::kFieldPrivate);
    c.Field("m_Current", &CoroutineJobRunLoop::m_Current, Kestro::kFieldPrivate);
    c.Field("m_AwaitedChild", &CoroutineJobRunLoop::m_AwaitedChild, Kestro::kFieldPrivate);
    c.Field("m_Step", &CoroutineJobRunLoop::m_Step, Kestro::kFieldPrivate);
    c.Method<&CoroutineJobRunLoop::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&CoroutineJobRunLoop::get_Current>("get_Current", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&CoroutineJobRunLoop::Reset>("Reset", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

KESTRO_CLASS(OrvexSlippyMap::CoroutineJobManager, OrvexEngine::MonoBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "CoroutineJobManager")
{
    using OrvexSlippyMap::CoroutineJobManager;
    c.StaticField("s_Instance", &CoroutineJobManager::s_Instance, Kestro::kFieldPrivate);
    c.Method<&CoroutineJobManager::get_Instance>("get_Instance");
    c.Method<&CoroutineJobManager::ClearInstance>("ClearInstance");
    c.Method<&CoroutineJobManager::DestroyManagerObject>("DestroyManagerObject");
    c.Method<&CoroutineJobManager::OnDestroy>("OnDestroy");
}

namespace OrvexSlippyMap
{
CoroutineJobManager* CoroutineJobManager::s_Instance = nullptr;

namespace CoroutineJobDetail
{
// The steady clock does not follow changes of the system time, so they neither hasten nor delay a
// kill. Its zero point is arbitrary: compare the value only with others from this function.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Both ways of starting a job come through here, StartJob and a parent's loop starting its child,
// so the flag set here is what keeps a second loop from being made for the same job.
Kestro::Object* RunLoopOf(CoroutineJob* job)
{
    auto* loop = static_cast<CoroutineJobRunLoop*>(Kestro::Object::New(Kestro::ClassOf<CoroutineJobRunLoop*>()));
    loop->m_Job = job;
    job->m_RunLoopStarted = true;
    return loop;
}

// One step of any enumerator (script code): false when it has ended. What it raises is raised
// here.
bool Advance(Kestro::Object* enumerator, Kestro::Object*& current)
{
    // The methods are looked up on the interface, not on the object's own class, so one lookup
    // serves whatever type of enumerator the script supplied.
    Kestro::Class* enumeratorClass = Kestro::ClassOf<Kestro::IEnumerator*>();
    const Kestro::Method* moveNext = enumeratorClass->FindMethod("MoveNext", 0);
    const Kestro::Method* getCurrent = enumeratorClass->FindMethod("get_Current", 0);
    bool more = false;
    Kestro::Exception* raised = nullptr;
    if (!Kestro::InvokeForValue(moveNext, enumerator, nullptr, &more, &raised))
        Kestro::Raise(raised);
    // At the end current is left untouched, so the caller's initial null stands.
    if (!more)
        return false;
    Kestro::Object* value = nullptr;
    if (!Kestro::InvokeForValue(getCurrent, enumerator, nullptr, &value, &raised))
        Kestro::Raise(raised);
    current = value;
    return true;
}

// Binding the same function to the same target twice can give two distinct callables, so identity
// alone would miss a handler the caller means to remove. Entry and target are compared as well,
// but only for callables with a target and no closure data; any others match by the first test
// alone.
bool SameHandler(const JobTerminationHandler& a, const JobTerminationHandler& b)
{
    if (a == b)
        return true;
    Kestro::Callable* x = a.Get();
    Kestro::Callable* y = b.Get();
    return x != nullptr && y != nullptr && x->m_Entry == y->m_Entry && x->m_Target == y->m_Target &&
           x->m_Target != nullptr && x->GetClosureSize() == 0 && y->GetClosureSize() == 0;
}
} // namespace CoroutineJobDetail

void CoroutineJob::Ctor(Kestro::Object* coroutine, Kestro::Object* owner)
{
    CtorStarting(coroutine, owner, true);
}

void CoroutineJob::CtorStarting(Kestro::Object* coroutine, Kestro::Object* owner, bool shouldStart)
{
    m_Coroutine = coroutine;
    m_Owner = owner;
    // Made before StartJob because adding, removing and raising all use the list without a null
    // test. The flags are not set here: the code relies on a new object starting with them false.
    m_TerminationHandlers = Kestro::ListRef<JobTerminationHandler>::New();
    if (shouldStart)
        StartJob();
}

CoroutineJob* CoroutineJob::New(Kestro::Object* coroutine, Kestro::Object* owner, bool shouldStart)
{
    auto* job = static_cast<CoroutineJob*>(Kestro::Object::New(Kestro::ClassOf<CoroutineJob*>()));
    job->CtorStarting(coroutine, owner, shouldStart);
    return job;
}

void CoroutineJob::StartJob()
{
    // The flag is not cleared when the job ends, so a job runs once: starting it again, or
    // starting a child its parent has already started, does nothing.
    if (m_RunLoopStarted)
        return;
    // Must be set before the loop gets past its first call, since a loop that finds m_Running
    // false ends the job.
    m_Running = true;
    Kestro::Object* loop = CoroutineJobDetail::RunLoopOf(this);
    CoroutineJobManager::get_Instance()->StartCoroutine(
        Kestro::ScriptReference<Kestro::IEnumerator*>::FromObject(loop));
}

void CoroutineJob::KillJob()
{
    // Only the flags change here; the event comes from the run loop's next step. The pause is
    // cleared so that get_Paused no longer reports it, and the deadline because it has nothing
    // left to do.
    m_Killed = true;
    m_Running = false;
    m_Paused = false;
    m_HasKillDeadline = false;
}

void CoroutineJob::KillJobAfter(float delaySeconds)
{
    // Fractions of a millisecond are dropped: 0.0125 s becomes 12.5, then 12 ms. Zero, negative
    // and NaN delays fail the test below and give a deadline of now, so the job is killed at the
    // loop's next step. A later call replaces the earlier deadline.
    const double milliseconds = std::trunc(static_cast<double>(delaySeconds) * 1000.0);
    m_KillDeadline = CoroutineJobDetail::SteadySeconds() + (milliseconds > 0.0 ? milliseconds / 1000.0 : 0.0);
    m_HasKillDeadline = true;
}

bool CoroutineJob::KillDeadlinePassed()
{
    return m_HasKillDeadline && CoroutineJobDetail::SteadySeconds() >= m_KillDeadline;
}

void CoroutineJob::AddTerminationHandler(JobTerminationHandler handler)
{
    // Empty handlers are dropped here, so RaiseTermination can call what it finds in the list.
    if (handler)
        m_TerminationHandlers.Add(handler);
}

void CoroutineJob::RemoveTerminationHandler(JobTerminationHandler handler)
{
    // The last one added goes first, as a delegate chain removes.
    for (std::int32_t i = m_TerminationHandlers.Count() - 1; i >= 0; --i)
    {
        if (CoroutineJobDetail::SameHandler(m_TerminationHandlers.GetAt(i), handler))
        {
            m_TerminationHandlers.RemoveAt(i);
            return;
        }
    }
}

CoroutineJob* CoroutineJob::CreateAndAddChildJob(Kestro::Object* coroutine)
{
    // A child starts when its parent's coroutine has ended, so one run loop advances it.
    CoroutineJob* child = New(coroutine, Kestro::BoxBoolean(false), false);
    AddChildJob(child);
    return child;
}

// The job is only stacked, not started. One added while the parent is still working through its
// children becomes the top and so runs next.
void CoroutineJob::AddChildJob(CoroutineJob* job)
{
    if (!m_ChildJobStack)
        m_ChildJobStack = Kestro::ListRef<CoroutineJob*>::New();
    m_ChildJobStack.Add(job);
}

void CoroutineJob::RemoveChildJob(CoroutineJob* job)
{
    if (!m_ChildJobStack || m_ChildJobStack.IndexOf(job) < 0)
        return;
    // The stack rebuilt without the job, its order reversed: the elements are taken top first and
    // pushed into the new stack.
    Kestro::ListRef<CoroutineJob*> rebuilt = Kestro::ListRef<CoroutineJob*>::New(m_ChildJobStack.Count() - 1);
    // With children A, B, C (C on top), removing B gives C, A, so A now runs before C. Every entry
    // equal to the job is left out, even if it was added twice.
    for (std::int32_t i = m_ChildJobStack.Count() - 1; i >= 0; --i)
        if (CoroutineJob* child = m_ChildJobStack.GetAt(i); child != job)
            rebuilt.Add(child);
    m_ChildJobStack = rebuilt;
}

void CoroutineJob::RaiseTermination()
{
    if (m_Ended)
        return;
    // Set before the handlers run and even when there are none: a parent waiting for this job
    // polls m_Ended, and a repeated call must not raise the event again.
    m_Ended = true;
    if (m_TerminationHandlers.Count() == 0)
        return;
    // One arguments object is shared by all the handlers.
    auto* arguments = static_cast<JobEventArgs*>(Kestro::Object::New(Kestro::ClassOf<JobEventArgs*>()));
    arguments->m_WasKilled = m_Killed;
    arguments->m_Owner = m_Owner;
    for (JobTerminationHandler handler : m_TerminationHandlers)
    {
        // A handler that raises is logged; the others still hear of the end.
        if (Kestro::Exception* raised = Kestro::CatchExceptions([&] { handler(this, arguments); }))
            OrvexEngine::Debug::LogException(raised);
    }
}

// One call is one step of the job. Returning true hands m_Current to the scheduler to wait on;
// returning false ends the loop. A coroutine with three yields uses the starting call, three steps
// that yield and a fourth that finds the end and raises the event.
bool CoroutineJobRunLoop::MoveNext()
{
    // Cleared first, so a step that only waits, for a pause or a child, does not hand out the
    // previous yielded value again.
    m_Current = nullptr;
    CoroutineJob* job = m_Job;
    if (m_Step == 0)
    {
        // The job's first step runs in the next frame.
        m_Step = 1;
        return true;
    }
    for (;;)
    {
        // Deadline and kill are tested before the child wait and the pause, so neither can hold
        // back the end of a killed job.
        if (job->KillDeadlinePassed())
            job->KillJob();
        if (!job->m_Running)
        {
            job->RaiseTermination();
            return false;
        }
        if (m_AwaitedChild != nullptr)
        {
            if (!m_AwaitedChild->m_Ended)
                return true;
            m_AwaitedChild = nullptr;
        }
        if (job->m_Paused)
            return true;
        if (m_Step == 1)
        {
            Kestro::Object* yielded = nullptr;
            bool more = false;
            if (Kestro::Exception* raised =
                    Kestro::CatchExceptions([&] { more = CoroutineJobDetail::Advance(job->m_Coroutine, yielded); }))
            {
                // A coroutine that fails has ended: the job still reports its end.
                OrvexEngine::Debug::LogException(raised);
                more = false;
            }
            // A value the coroutine yielded goes to the scheduler unchanged, so its own waits keep
            // their meaning.
            if (more)
            {
                m_Current = yielded;
                return true;
            }
            // From here the coroutine is not advanced again, after a failure as after a normal
            // end, and the same call goes straight on to the children.
            m_Step = 2;
        }
        // The children, last pushed first, one after the other.
        if (job->m_ChildJobStack && job->m_ChildJobStack.Count() > 0)
        {
            const std::int32_t top = job->m_ChildJobStack.Count() - 1;
            CoroutineJob* child = job->m_ChildJobStack.GetAt(top);
            job->m_ChildJobStack.RemoveAt(top);
            // A child that already has a loop is only waited for, through m_Ended; a second loop
            // would advance its coroutine twice as fast.
            if (child->m_RunLoopStarted)
            {
                m_AwaitedChild = child;
                return true;
            }
            // A child not yet started gets its loop here and is yielded as a nested enumerator, so
            // this loop resumes after it.
            child->m_Running = true;
            m_Current = CoroutineJobDetail::RunLoopOf(child);
            return true;
        }
        // Nothing is left to run. The next turn of the loop sees the flag and raises the event
        // within this same call, with no extra frame.
        job->m_Running = false;
    }
}

CoroutineJobManager* CoroutineJobManager::get_Instance()
{
    // op_Implicit is also false for a component the engine has destroyed, where a plain null test
    // would keep the stale pointer. An existing manager is looked for before a new one is made.
    if (!Object::op_Implicit(s_Instance))
    {
        s_Instance = Object::FindObjectOfType<CoroutineJobManager>();
        if (!Object::op_Implicit(s_Instance))
        {
            OrvexEngine::GameObject* host = OrvexEngine::GameObject::New(Kestro::String::New("CoroutineJobManager"));
            host->set_hideFlags(OrvexEngine::HideFlags::HideAndDontSave);
            s_Instance = host->AddComponent<CoroutineJobManager>();
        }
    }
    return s_Instance;
}

void CoroutineJobManager::ClearInstance()
{
    s_Instance = nullptr;
}

void CoroutineJobManager::DestroyManagerObject()
{
    Object::DestroyImmediate(get_gameObject());
}

void CoroutineJobManager::OnDestroy()
{
    // Another manager being destroyed must not clear the reference to the current one.
    if (s_Instance == this)
        ClearInstance();
}
} // namespace OrvexSlippyMap
