#pragma once
// Coroutine jobs: a coroutine (an enumerator whose yielded values the engine's scheduler
// understands) wrapped so that it can be paused, resumed and killed from outside, and that reports
// its end once through its termination event, saying whether it was killed. Jobs run as engine
// coroutines on CoroutineJobManager, a hidden component that exists only to host them.
//
//   CoroutineJob* job = CoroutineJob::New(routine, owner);          // starts in the next frame
//   job->AddTerminationHandler(JobTerminationHandler::Bind<&Downloader::OnJobEnded>(downloader));
//   job->PauseJob(); job->UnpauseJob(); job->KillJob();
//
// Everything runs on the main thread: a delayed kill is a deadline the run loop reads at its next
// step, not a timer thread writing the job's flags.

#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexSlippyMap
{
struct CoroutineJob;

struct JobEventArgs : Kestro::Object
{
    bool m_WasKilled;
    Kestro::Object* m_Owner;

    bool get_WasKilled() { return m_WasKilled; }
    Kestro::Object* get_Owner() { return m_Owner; }
};

// (sender: the job, arguments)
typedef Kestro::DelegateRef<void(Kestro::Object*, JobEventArgs*)> JobTerminationHandler;

struct CoroutineJob : Kestro::Object
{
    bool m_Running;
    bool m_Paused;
    bool m_Killed;
    // The run loop has been started (a job's coroutine is advanced by one run loop only).
    bool m_RunLoopStarted;
    // The termination event has been raised.
    bool m_Ended;
    Kestro::Object* m_Coroutine;
    Kestro::Object* m_Owner;
    // Child jobs, the top of the stack last; made with the first child.
    Kestro::ListRef<CoroutineJob*> m_ChildJobStack;
    Kestro::ListRef<JobTerminationHandler> m_TerminationHandlers;
    // A delayed kill: the steady-clock time (seconds) at which the run loop kills the job.
    double m_KillDeadline;
    bool m_HasKillDeadline;

    // The script constructors: the coroutine (an IEnumerator) and any owner object; the first
    // starts the job at once.
    void Ctor(Kestro::Object* coroutine, Kestro::Object* owner);
    void CtorStarting(Kestro::Object* coroutine, Kestro::Object* owner, bool shouldStart);
    static CoroutineJob* New(Kestro::Object* coroutine, Kestro::Object* owner, bool shouldStart = true);

    bool get_Running() { return m_Running; }
    bool get_Paused() { return m_Paused; }
    bool get_WasKilled() { return m_Killed; }
    Kestro::Object* get_Owner() { return m_Owner; }

    void StartJob();
    void PauseJob() { m_Paused = true; }
    void UnpauseJob() { m_Paused = false; }
    void KillJob();
    // Kills the job once delaySeconds of real time have passed (whole milliseconds), at the run
    // loop's first step after that.
    void KillJobAfter(float delaySeconds);

    void AddTerminationHandler(JobTerminationHandler handler);
    // A handler never added changes nothing.
    void RemoveTerminationHandler(JobTerminationHandler handler);

    // A child job of the coroutine (owner: the boxed false), run after this job's coroutine ends.
    CoroutineJob* CreateAndAddChildJob(Kestro::Object* coroutine);
    void AddChildJob(CoroutineJob* job);
    void RemoveChildJob(CoroutineJob* job);

    // The run loop's own steps (CoroutineJobRunLoop).
    void RaiseTermination();
    bool KillDeadlinePassed();
};

// The run loop of one job, stepped by the engine as a coroutine.
struct CoroutineJobRunLoop : Kestro::Object
{
    CoroutineJob* m_Job;
    Kestro::Object* m_Current;
    // The child whose already running loop this one waits for.
    CoroutineJob* m_AwaitedChild;
    std::int32_t m_Step;

    bool MoveNext();
    Kestro::Object* get_Current() { return m_Current; }
    void Reset() {}
};

struct CoroutineJobManager : OrvexEngine::MonoBehaviour
{
    static CoroutineJobManager* s_Instance;

    static CoroutineJobManager* get_Instance();
    static void ClearInstance();
    void DestroyManagerObject();
    void OnDestroy();
};
} // namespace OrvexSlippyMap
