/*
 * Runs script work on background threads and carries results back to the thread that owns a
 * dispatcher. Work becomes a task placed in a dispatcher's queue; a distributor's workers take
 * tasks from its shared queue into small queues of their own, while the helper's own dispatcher is
 * emptied once per Update. Threads and tasks may also return an enumerator whose yielded tasks are
 * sent to the target dispatcher and awaited one by one. Queues, events and thread states share one
 * non-recursive lock and one condition variable, so script code and waits on other objects must
 * run with that lock released. Teardown stops registered threads first, then the dispatcher, then
 * the distributor.
 */
#include "Scripts/Map/ThreadHelper.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/GCHandle.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Method.h"
#include "Platform/Kestro/Runtime.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Thread.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Map/MapImage.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace OrvexSlippyMap
{
// The first dispatcher made with thread defaults, on whichever thread made it; it is cleared when
// that dispatcher is disposed, after which the next such dispatcher can take the place.
MainThreadDispatcher* MainThreadDispatcher::s_Main = nullptr;
// The first distributor constructed, until its disposal. Later distributors work the same but are
// not reachable from here.
TaskDistributor* TaskDistributor::s_Main = nullptr;
// A cached pointer that can outlive the engine object behind it, so get_Instance tests it through
// op_Implicit rather than against null alone.
ThreadHelper* ThreadHelper::s_Instance = nullptr;
bool ThreadHelper::s_IsWebPlayer = false;
} // namespace OrvexSlippyMap

// Opens the registration of one script class: the C++ type name doubles as the script name through
// #Type, and the braces after each use form the body in which c collects fields and methods. The
// base given here must match the C++ base, because instance checks such as the one for yielded
// tasks rely on it.
#define ORVEX_THREAD_CLASS(Type, Base) \
    KESTRO_CLASS(OrvexSlippyMap::Type, Base, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace, #Type)

ORVEX_THREAD_CLASS(ThreadEvent, Kestro::Object)
{
    using Event = OrvexSlippyMap::ThreadEvent;
    c.Method<&Event::Set>("Set");
    c.Method<&Event::Reset>("Reset");
    c.Method<&Event::IsSet>("IsSet");
    c.Method<&Event::Wait>("Wait");
    c.Method<&Event::WaitForSeconds>("WaitForSeconds");
    c.Method<&Event::Close>("Close");
    c.Method<&Event::WaitAny>("WaitAny");
}

ORVEX_THREAD_CLASS(ThreadTask, Kestro::Object)
{
    using Task = OrvexSlippyMap::ThreadTask;
    c.Flags(Kestro::kClassPublic | Kestro::kClassAbstract);
    // The quoted names are what scripts see and differ from the C++ member names, so renaming a
    // member is harmless to scripts but changing a string is not.
    c.Field("Priority", &Task::m_Priority);
    c.Field("abortEvent", &Task::m_AbortEvent, Kestro::kFieldPrivate);
    c.Field("endedEvent", &Task::m_EndedEvent, Kestro::kFieldPrivate);
    c.Field("hasStarted", &Task::m_HasStarted, Kestro::kFieldPrivate);
    c.Field("dispatcher", &Task::m_Dispatcher, Kestro::kFieldPrivate);
    // Do is protected and virtual for scripts (family access); callers go through Run, which wraps
    // it with the started, aborted and ended bookkeeping.
    c.Method<&Task::Do>("Do", Kestro::kMethodFamily | Kestro::kMethodVirtual);
    c.Method<&Task::get_HasStarted>("get_HasStarted");
    c.Method<&Task::get_ShouldAbort>("get_ShouldAbort");
    c.Method<&Task::get_HasEnded>("get_HasEnded");
    c.Method<&Task::get_IsSucceeded>("get_IsSucceeded");
    c.Method<&Task::get_IsFailed>("get_IsFailed");
    c.Method<&Task::Abort>("Abort");
    c.Method<&Task::Wait>("Wait");
    c.Method<&Task::WaitForSeconds>("WaitForSeconds");
    c.Method<&Task::AbortWait>("AbortWait");
    c.Method<&Task::AbortWaitForSeconds>("AbortWaitForSeconds");
    c.Method<&Task::Dispose>("Dispose");
}

ORVEX_THREAD_CLASS(ActionTask, OrvexSlippyMap::ThreadTask)
{
    c.Field("action", &OrvexSlippyMap::ActionTask::m_Action, Kestro::kFieldPrivate);
    c.Method<&OrvexSlippyMap::ActionTask::Do>("Do", Kestro::kMethodFamily | Kestro::kMethodVirtual);
}

ORVEX_THREAD_CLASS(ResultTask, OrvexSlippyMap::ThreadTask)
{
    using Task = OrvexSlippyMap::ResultTask;
    c.Field("function", &Task::m_Function, Kestro::kFieldPrivate);
    c.Field("result", &Task::m_Result, Kestro::kFieldPrivate);
    c.Method<&Task::Do>("Do", Kestro::kMethodFamily | Kestro::kMethodVirtual);
    c.Method<&Task::get_Result>("get_Result");
    c.Method<&Task::GetResultWithin>("GetResult");
}

ORVEX_THREAD_CLASS(DispatcherBase, Kestro::Object)
{
    using Dispatcher = OrvexSlippyMap::DispatcherBase;
    c.Flags(Kestro::kClassPublic | Kestro::kClassAbstract);
    c.Field("taskList", &Dispatcher::m_TaskList, Kestro::kFieldPrivate);
    c.Field("dataEvent", &Dispatcher::m_DataEvent, Kestro::kFieldPrivate);
    c.Field("TaskSortingSystem", &Dispatcher::m_TaskSortingSystem);
    // Three C++ methods share the script name Dispatch and are told apart by their parameters. The
    // cast picks the one member function that takes a delegate, since a template argument must
    // name a single function.
    c.Method<static_cast<OrvexSlippyMap::ActionTask* (Dispatcher::*)(Kestro::DelegateRef<void()>)>(
        &Dispatcher::Dispatch)>("Dispatch");
    c.Method<&Dispatcher::DispatchTask>("Dispatch");
    c.Method<&Dispatcher::DispatchFunction>("Dispatch");
    c.Method<&Dispatcher::AddTask>("AddTask");
    c.Method<&Dispatcher::AddTasks>("AddTasks");
    c.Method<&Dispatcher::get_TaskCount>("get_TaskCount");
    c.Method<&Dispatcher::Split>("Split");
    c.Method<&Dispatcher::SplitTasks>("SplitTasks");
    c.Method<&Dispatcher::Dispose>("Dispose", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_THREAD_CLASS(MainThreadDispatcher, OrvexSlippyMap::DispatcherBase)
{
    using Dispatcher = OrvexSlippyMap::MainThreadDispatcher;
    c.StaticField("main", &Dispatcher::s_Main, Kestro::kFieldPrivate);
    c.Constructor<&Dispatcher::Ctor>();
    c.Method<&Dispatcher::ProcessTasks>("ProcessTasks");
    // The C++ side gives the overload that takes an exit event a name of its own, while scripts
    // see two overloads of ProcessTasks; ProcessNextTask below follows the same pattern.
    c.Method<&Dispatcher::ProcessTasksUntil>("ProcessTasks");
    c.Method<&Dispatcher::ProcessNextTask>("ProcessNextTask");
    c.Method<&Dispatcher::ProcessNextTaskUntil>("ProcessNextTask");
    c.Method<&Dispatcher::Dispose>("Dispose", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Dispatcher::get_Current>("get_Current");
    c.Method<&Dispatcher::get_CurrentTask>("get_CurrentTask");
    c.Method<&Dispatcher::get_Main>("get_Main");
}

ORVEX_THREAD_CLASS(ThreadBase, Kestro::Object)
{
    using Thread = OrvexSlippyMap::ThreadBase;
    c.Flags(Kestro::kClassPublic | Kestro::kClassAbstract);
    c.Field("targetDispatcher", &Thread::m_TargetDispatcher, Kestro::kFieldPrivate);
    c.Field("exitEvent", &Thread::m_ExitEvent, Kestro::kFieldPrivate);
    c.Method<&Thread::Do>("Do", Kestro::kMethodFamily | Kestro::kMethodVirtual);
    c.Method<&Thread::Start>("Start");
    c.Method<&Thread::Exit>("Exit");
    c.Method<&Thread::get_ShouldStop>("get_ShouldStop");
    c.Method<&Thread::get_IsAlive>("get_IsAlive");
    c.Method<&Thread::Abort>("Abort");
    c.Method<&Thread::AbortWaitForSeconds>("AbortWaitForSeconds");
    c.Method<&Thread::Dispose>("Dispose", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<static_cast<OrvexSlippyMap::ActionTask* (Thread::*)(Kestro::DelegateRef<void()>)>(&Thread::Dispatch)>(
        "Dispatch");
    c.Method<static_cast<void (Thread::*)(Kestro::DelegateRef<void()>)>(&Thread::DispatchAndWait)>("DispatchAndWait");
    c.Method<&Thread::DispatchAndWaitFor>("DispatchAndWait");
    c.Method<&Thread::get_CurrentThread>("get_CurrentThread");
}

ORVEX_THREAD_CLASS(ActionThread, OrvexSlippyMap::ThreadBase)
{
    c.Field("action", &OrvexSlippyMap::ActionThread::m_Action, Kestro::kFieldPrivate);
    c.Method<&OrvexSlippyMap::ActionThread::Do>("Do", Kestro::kMethodFamily | Kestro::kMethodVirtual);
}

ORVEX_THREAD_CLASS(EnumerableThread, OrvexSlippyMap::ThreadBase)
{
    c.Field("function", &OrvexSlippyMap::EnumerableThread::m_Function, Kestro::kFieldPrivate);
    c.Method<&OrvexSlippyMap::EnumerableThread::Do>("Do", Kestro::kMethodFamily | Kestro::kMethodVirtual);
}

ORVEX_THREAD_CLASS(TaskWorker, OrvexSlippyMap::ThreadBase)
{
    c.Field("distributor", &OrvexSlippyMap::TaskWorker::m_Distributor, Kestro::kFieldPrivate);
    c.Field("dispatcher", &OrvexSlippyMap::TaskWorker::m_Dispatcher, Kestro::kFieldPrivate);
    c.Method<&OrvexSlippyMap::TaskWorker::Do>("Do", Kestro::kMethodFamily | Kestro::kMethodVirtual);
}

ORVEX_THREAD_CLASS(TaskDistributor, OrvexSlippyMap::DispatcherBase)
{
    using Distributor = OrvexSlippyMap::TaskDistributor;
    c.Field("workerThreads", &Distributor::m_WorkerThreads, Kestro::kFieldPrivate);
    c.StaticField("main", &Distributor::s_Main, Kestro::kFieldPrivate);
    c.Constructor<&Distributor::Ctor>();
    c.Method<&Distributor::Start>("Start");
    c.Method<&Distributor::FillTasks>("FillTasks");
    c.Method<&Distributor::Dispose>("Dispose", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_THREAD_CLASS(ThreadHelper, OrvexEngine::MonoBehaviour)
{
    using Helper = OrvexSlippyMap::ThreadHelper;
    c.Field("dispatcher", &Helper::m_Dispatcher, Kestro::kFieldPrivate);
    c.Field("taskDistributor", &Helper::m_TaskDistributor, Kestro::kFieldPrivate);
    c.Field("registeredThreads", &Helper::m_RegisteredThreads, Kestro::kFieldPrivate);
    c.StaticField("instance", &Helper::s_Instance, Kestro::kFieldPrivate);
    c.StaticField("isWebPlayer", &Helper::s_IsWebPlayer, Kestro::kFieldPrivate);
    c.Method<&Helper::get_Instance>("get_Instance");
    c.Method<&Helper::get_Dispatcher>("get_Dispatcher");
    c.Method<&Helper::get_TaskDistributor>("get_TaskDistributor");
    c.Method<&Helper::get_IsWebPlayer>("get_IsWebPlayer");
    // Four C++ factories become overloads of one script method, chosen by the delegate's
    // signature: with or without the thread as argument, and with or without an enumerator as
    // result.
    c.Method<&Helper::CreateThread>("CreateThread");
    c.Method<&Helper::CreateThreadSimple>("CreateThread");
    c.Method<&Helper::CreateEnumerableThread>("CreateThread");
    c.Method<&Helper::CreateEnumerableThreadSimple>("CreateThread");
    c.Method<&Helper::Update>("Update");
    c.Method<&Helper::OnDestroy>("OnDestroy");
}

#undef ORVEX_THREAD_CLASS

namespace OrvexSlippyMap
{
namespace ThreadHelperImpl
{
constexpr const char kHelperObjectName[] = "[ThreadHelper]";
constexpr OrvexEngine::HideFlags kHelperHideFlags = static_cast<OrvexEngine::HideFlags>(11);

constexpr const char kDispatcherExists[] = "Only one dispatcher with thread defaults may exist per thread.";
constexpr const char kNoCurrentDispatcher[] =
    "The calling thread has no dispatcher; create one before making threads or dispatching to it.";
constexpr const char kNoCurrentTask[] = "The calling thread is running no task.";
constexpr const char kNoMainDispatcher[] = "No main-thread dispatcher exists yet.";
constexpr const char kNoMainDistributor[] = "No task distributor exists yet.";
constexpr const char kWaitOnOwnWorker[] =
    "A worker thread of a task distributor may not wait for that distributor's tasks: it would block itself.";
constexpr const char kYieldNotATask[] = "The enumerator of a thread or task yielded a value that is not a ThreadTask.";
constexpr const char kThreadNotStarted[] = "The runtime thread could not be started.";
constexpr const char kEventClosed[] = "The event has been closed.";

// One lock for every queue and event of the helper, one condition for every wait on them.
std::mutex s_Lock;
// Waiters for unrelated events sleep on this one condition, so each wait rechecks its own
// predicate and each change wakes them all. Waking just one could pick a thread that waits for
// something else and leave the right one asleep.
std::condition_variable s_Signal;
// Guards the distributors' worker arrays while workers are made, started or disposed.
std::recursive_mutex s_WorkerLock;

// Per-thread values. Thread-local storage is not scanned by the collector: the current dispatcher
// is held through a strong handle; the current task and thread are also held by the running
// frames that set them.
thread_local Kestro::GCHandle t_CurrentDispatcher = 0;
// Set by RunFront around a task's run and put back afterwards, so a task that pumps a dispatcher
// itself gets its own entry back when the inner task is done.
thread_local ThreadTask* t_CurrentTask = nullptr;
// Stays null on threads that RunHelperThread did not enter, such as the main thread; code that
// uses it has to allow for that.
thread_local ThreadBase* t_CurrentThread = nullptr;

// Creates the object through the script runtime, so it is collected like a script object and no
// C++ constructor arguments are passed; the New functions fill in the fields afterwards.
template<typename T>
T* NewObject()
{
    return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
}

using Clock = std::chrono::steady_clock;

// Turns a timeout into a point on the steady clock, so changes of the system time do not stretch
// or cut a wait. Negative values become 0, which makes the wait a plain check, and the cap of 1e7
// seconds (about 115 days) keeps a huge float from overflowing the clock's integer ticks.
Clock::time_point DeadlineAfter(float seconds)
{
    const double clamped = seconds < 0.0f ? 0.0 : std::min(static_cast<double>(seconds), 1.0e7);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clamped));
}

// Null counts as closed because a disposed dispatcher sets its data event to null. Callers hold
// s_Lock, so the closed flag cannot change between this check and what they do next.
void RaiseIfClosed(const ThreadEvent* event)
{
    if (event == nullptr || event->m_Closed)
        Kestro::Raise<Kestro::ObjectDisposedException>(kEventClosed);
}

// Highest priority first; insertion sort keeps equal priorities in order (not required).
void SortByPriority(Kestro::ListRef<ThreadTask*> tasks)
{
    const std::int32_t count = tasks.Count();
    for (std::int32_t i = 1; i < count; ++i)
    {
        ThreadTask* task = tasks.GetAt(i);
        std::int32_t j = i - 1;
        while (j >= 0 && tasks.GetAt(j)->m_Priority < task->m_Priority)
        {
            tasks.SetAt(j + 1, tasks.GetAt(j));
            --j;
        }
        tasks.SetAt(j + 1, task);
    }
}

// Raises a script exception an invocation handed back.
void RaiseIfAny(Kestro::Exception* exception)
{
    if (exception != nullptr)
        Kestro::Raise(exception);
}

// Steps an enumerator (any object implementing System.Collections.IEnumerator); each yielded value
// must be a task, which is handed to the function.
template<typename OnTask>
void StepEnumerator(Kestro::Object* enumerator, OnTask onTask)
{
    static Kestro::Method* const s_MoveNext = Kestro::ClassOf<Kestro::IEnumerator*>()->FindMethod("MoveNext");
    static Kestro::Method* const s_Current = Kestro::ClassOf<Kestro::IEnumerator*>()->FindMethod("get_Current");
    for (;;)
    {
        Kestro::Exception* exception = nullptr;
        Kestro::Object* more = Kestro::Invoke(s_MoveNext, enumerator, nullptr, &exception);
        RaiseIfAny(exception);
        if (more == nullptr || !Kestro::UnboxAs<bool>(more))
            return;
        Kestro::Object* value = Kestro::Invoke(s_Current, enumerator, nullptr, &exception);
        RaiseIfAny(exception);
        if (value == nullptr || !value->IsInstanceOf(Kestro::ClassOf<ThreadTask*>()))
            Kestro::Raise<Kestro::InvalidCastException>(kYieldNotATask);
        onTask(static_cast<ThreadTask*>(value));
    }
}

// The thread entry of every helper thread.
struct StartRecord
{
    Kestro::GCHandle thread;
    std::int32_t generation;
};

// The thread is attached to the runtime before it touches any script object and detached as the
// last step. Nothing may escape from here, since an exception leaving a thread's entry function
// ends the process; so even the logging of an escaped exception runs inside its own catch.
void* RunHelperThread(void* argument)
{
    StartRecord* start = static_cast<StartRecord*>(argument);
    Kestro::Thread* attached = Kestro::ThreadAttach(Kestro::GetRootDomain());
    auto* thread = static_cast<ThreadBase*>(Kestro::GCHandleGetTarget(start->thread));
    t_CurrentThread = thread;
    Kestro::Exception* escaped = Kestro::CatchExceptions([thread] { thread->RunEntry(); });
    if (escaped != nullptr)
        Kestro::CatchExceptions([escaped] { OrvexEngine::Debug::LogException(escaped); });
    t_CurrentThread = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        // Only the newest run may report the thread as ended. If run 1 is still going when Start
        // begins run 2, the generation is 2 when run 1 ends; 1 differs from 2, so m_Running stays
        // true for run 2.
        if (thread->m_Generation == start->generation)
            thread->m_Running = false;
    }
    // Wakes those in AbortWaitForSeconds, which wait on m_Running and not on an event.
    s_Signal.notify_all();
    // The handle kept the thread object alive up to its last write above.
    Kestro::GCHandleFree(start->thread);
    delete start;
    Kestro::ThreadDetach(attached);
    return nullptr;
}

// Catches what building the text or logging may raise, so a warning during start or disposal
// cannot break off that work.
void LogWarning(const std::string& message)
{
    Kestro::CatchExceptions([&message] { OrvexEngine::Debug::LogWarning(Kestro::String::New(message)); });
}
} // namespace ThreadHelperImpl

// ---- ThreadEvent -----------------------------------------------------------------------------

ThreadEvent* ThreadEvent::New(bool initiallySet)
{
    ThreadEvent* event = ThreadHelperImpl::NewObject<ThreadEvent>();
    event->m_Set = initiallySet;
    return event;
}

// The event stays set until Reset or a queue clears it, so several waiters can pass on one Set and
// a later waiter returns at once. Notifying after the lock is released spares woken threads from
// blocking on it straight away.
void ThreadEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
        ThreadHelperImpl::RaiseIfClosed(this);
        m_Set = true;
    }
    ThreadHelperImpl::s_Signal.notify_all();
}

void ThreadEvent::Reset()
{
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    ThreadHelperImpl::RaiseIfClosed(this);
    m_Set = false;
}

bool ThreadEvent::IsSet()
{
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    ThreadHelperImpl::RaiseIfClosed(this);
    return m_Set;
}

void ThreadEvent::Wait()
{
    std::unique_lock<std::mutex> lock(ThreadHelperImpl::s_Lock);
    // Closing ends the wait as well; the check that follows then raises ObjectDisposedException,
    // so a waiter is not left asleep on an event that nobody will set.
    ThreadHelperImpl::s_Signal.wait(lock, [this] { return m_Set || m_Closed; });
    ThreadHelperImpl::RaiseIfClosed(this);
}

// Returns true when the event was set and false on timeout. Zero or a negative time reports the
// present state without sleeping, unlike WaitAny, where a negative time means no limit.
bool ThreadEvent::WaitForSeconds(float seconds)
{
    std::unique_lock<std::mutex> lock(ThreadHelperImpl::s_Lock);
    const bool woken = ThreadHelperImpl::s_Signal.wait_until(lock, ThreadHelperImpl::DeadlineAfter(seconds),
                                                             [this] { return m_Set || m_Closed; });
    ThreadHelperImpl::RaiseIfClosed(this);
    return woken;
}

// Closing twice does no harm, as it only sets a flag. Other operations on the event raise from
// then on, including waits already in progress.
void ThreadEvent::Close()
{
    {
        std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
        m_Closed = true;
    }
    ThreadHelperImpl::s_Signal.notify_all();
}

// Returns 0 for the first event, 1 for the second and -1 on timeout; a negative time waits without
// limit. When both are set the first wins, which is why callers pass the exit event first. A
// closed event raises even if the other one is set.
std::int32_t ThreadEvent::WaitAny(ThreadEvent* first, ThreadEvent* second, float seconds)
{
    if (first == nullptr || second == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("waitHandles");
    std::unique_lock<std::mutex> lock(ThreadHelperImpl::s_Lock);
    auto ready = [first, second] { return first->m_Set || second->m_Set || first->m_Closed || second->m_Closed; };
    if (seconds < 0.0f)
        ThreadHelperImpl::s_Signal.wait(lock, ready);
    else if (!ThreadHelperImpl::s_Signal.wait_until(lock, ThreadHelperImpl::DeadlineAfter(seconds), ready))
        return -1;
    ThreadHelperImpl::RaiseIfClosed(first);
    ThreadHelperImpl::RaiseIfClosed(second);
    return first->m_Set ? 0 : 1;
}

// ---- Tasks -----------------------------------------------------------------------------------

void ThreadTask::InitTask()
{
    m_AbortEvent = ThreadEvent::New(false);
    m_EndedEvent = ThreadEvent::New(false);
}

Kestro::Object* ThreadTask::Do()
{
    return nullptr;
}

bool ThreadTask::get_HasStarted()
{
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    return m_HasStarted;
}

bool ThreadTask::get_ShouldAbort()
{
    return m_AbortEvent->IsSet();
}

bool ThreadTask::get_HasEnded()
{
    return m_EndedEvent->IsSet();
}

// Success is not stored but derived from the two events: ended, and no abort requested. A task
// whose work ran to its end still counts as failed once Abort has been called on it. After Dispose
// both events are closed and this raises.
bool ThreadTask::get_IsSucceeded()
{
    return get_HasEnded() && !get_ShouldAbort();
}

bool ThreadTask::get_IsFailed()
{
    return get_HasEnded() && get_ShouldAbort();
}

// Only a request: work already running has to look at get_ShouldAbort itself. A task that is still
// queued keeps its place, and Run later ends it without calling Do.
void ThreadTask::Abort()
{
    m_AbortEvent->Set();
}

namespace ThreadHelperImpl
{
// Waiting for a task of a distributor from one of its own workers would block that worker.
void CheckWaitAllowed(ThreadTask* task)
{
    DispatcherBase* dispatcher = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        dispatcher = task->m_Dispatcher;
    }
    if (dispatcher != nullptr && dispatcher->IsInstanceOf(Kestro::ClassOf<TaskDistributor*>()))
        TaskDistributor::CheckNotOnWorker(static_cast<TaskDistributor*>(dispatcher));
}
} // namespace ThreadHelperImpl

// Returns once Run has set the ended event, so some thread must be processing the queue that holds
// the task. If the task is disposed while waiting, this raises ObjectDisposedException.
void ThreadTask::Wait()
{
    ThreadHelperImpl::CheckWaitAllowed(this);
    m_EndedEvent->Wait();
}

bool ThreadTask::WaitForSeconds(float seconds)
{
    ThreadHelperImpl::CheckWaitAllowed(this);
    return m_EndedEvent->WaitForSeconds(seconds);
}

// An aborted task that is still queued ends only when its dispatcher reaches it, so this can block
// until then.
void ThreadTask::AbortWait()
{
    Abort();
    Wait();
}

bool ThreadTask::AbortWaitForSeconds(float seconds)
{
    Abort();
    return WaitForSeconds(seconds);
}

// A started task is waited for, since closing its events under a running Run would take them from
// it. One that never started is not, because nothing would end it. Work must therefore not dispose
// its own task: it would wait for itself. Closing the events afterwards releases other waiters
// with an exception.
void ThreadTask::Dispose()
{
    if (get_HasStarted())
        m_EndedEvent->Wait();
    m_AbortEvent->Close();
    m_EndedEvent->Close();
}

// Marks the task started, runs its work unless an abort came first, and sets the ended event on
// each way out. Do runs without the lock, as it may dispatch, wait or query tasks, all of which
// take it.
void ThreadTask::Run()
{
    {
        std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
        m_HasStarted = true;
    }
    try
    {
        if (!get_ShouldAbort())
        {
            if (Kestro::Object* enumerator = Do())
            {
                ThreadHelperImpl::StepEnumerator(enumerator, [](ThreadTask* task) {
                    // Yielded tasks go to the target dispatcher of the helper thread running this
                    // task. On a thread the helper did not start there is no such target, and the
                    // yielded tasks are passed over.
                    if (ThreadBase* thread = ThreadHelperImpl::t_CurrentThread)
                        thread->DispatchTaskAndWait(task);
                });
            }
        }
    }
    catch (...)
    {
        // The task ends whatever its work did, and counts as failed; waiters are released.
        {
            // The flags are written directly because Set would take the same non-recursive lock
            // again and would raise on a closed event, hiding the original exception. Both change
            // under one lock, so no reader sees the task ended but not yet failed.
            std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
            m_Raised = true;
            if (!m_AbortEvent->m_Closed)
                m_AbortEvent->m_Set = true;
            if (!m_EndedEvent->m_Closed)
                m_EndedEvent->m_Set = true;
        }
        ThreadHelperImpl::s_Signal.notify_all();
        // Passed on so that the thread running the queue can log it: a worker does so in its loop
        // and then carries on.
        throw;
    }
    m_EndedEvent->Set();
}

// Wraps an action so that a script exception is swallowed and marks the running task as aborted
// instead; the task then ends as failed without anything reaching the dispatcher. The current task
// is looked up when the action runs, not when it is wrapped. Outside a task the exception is
// dropped.
Kestro::DelegateRef<void()> ThreadTask::SafeAction(Kestro::DelegateRef<void()> action)
{
    return Kestro::DelegateRef<void()>::New([action] {
        if (Kestro::CatchExceptions([action] { action(); }) != nullptr)
        {
            if (ThreadTask* task = ThreadHelperImpl::t_CurrentTask)
                task->Abort();
        }
    });
}

// The same wrapping for a function with a result. A raised exception gives null, so a caller tells
// failure from a null result by get_IsFailed.
Kestro::DelegateRef<Kestro::Object*()> ThreadTask::SafeFunction(Kestro::DelegateRef<Kestro::Object*()> function)
{
    return Kestro::DelegateRef<Kestro::Object*()>::New([function]() -> Kestro::Object* {
        Kestro::Object* result = nullptr;
        if (Kestro::CatchExceptions([function, &result] { result = function(); }) != nullptr)
        {
            if (ThreadTask* task = ThreadHelperImpl::t_CurrentTask)
                task->Abort();
            return nullptr;
        }
        return result;
    });
}

ActionTask* ActionTask::New(Kestro::DelegateRef<void()> action)
{
    ActionTask* task = ThreadHelperImpl::NewObject<ActionTask>();
    task->InitTask();
    task->m_Action = action;
    return task;
}

Kestro::Object* ActionTask::Do()
{
    if (m_Action)
        m_Action();
    return nullptr;
}

ResultTask* ResultTask::New(Kestro::DelegateRef<Kestro::Object*()> function)
{
    ResultTask* task = ThreadHelperImpl::NewObject<ResultTask>();
    task->InitTask();
    task->m_Function = function;
    return task;
}

// The function runs before the lock is taken, since it may itself dispatch or wait. The result is
// stored before Run sets the ended event, so whoever sees the task ended also sees its result.
Kestro::Object* ResultTask::Do()
{
    Kestro::Object* result = m_Function ? m_Function() : nullptr;
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    m_Result = result;
    return nullptr;
}

// The wait is skipped for an ended task, which lets a distributor's worker read the result of a
// finished task of its own distributor; for an unfinished one Wait would refuse. A failed task
// gives whatever was stored, which is null if its function raised.
Kestro::Object* ResultTask::get_Result()
{
    if (!get_HasEnded())
        Wait();
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    return m_Result;
}

// The default comes back on timeout and also for a task that failed or was aborted, so receiving
// it does not tell which of these happened.
Kestro::Object* ResultTask::GetResultWithin(float seconds, Kestro::Object* defaultValue)
{
    if (!get_HasEnded())
        WaitForSeconds(seconds);
    if (!get_IsSucceeded())
        return defaultValue;
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    return m_Result;
}

// ---- Dispatchers -----------------------------------------------------------------------------

void DispatcherBase::InitDispatcher()
{
    m_TaskList = Kestro::ListRef<ThreadTask*>::New();
    m_DataEvent = ThreadEvent::New(false);
}

ActionTask* DispatcherBase::Dispatch(Kestro::DelegateRef<void()> action)
{
    CheckAccessLimitation();
    ActionTask* task = ActionTask::New(action);
    AddTask(task);
    return task;
}

ThreadTask* DispatcherBase::DispatchTask(ThreadTask* task)
{
    CheckAccessLimitation();
    AddTask(task);
    return task;
}

ResultTask* DispatcherBase::DispatchFunction(Kestro::DelegateRef<Kestro::Object*()> function)
{
    CheckAccessLimitation();
    ResultTask* task = ResultTask::New(function);
    AddTask(task);
    return task;
}

// Queues the task and sets the data event under one lock, so a consumer that finds the queue empty
// and clears the event cannot miss a task added in between. After Dispose the data event is null
// and this raises ObjectDisposedException.
void DispatcherBase::AddTask(ThreadTask* task)
{
    if (task == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("task");
    {
        std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
        ThreadHelperImpl::RaiseIfClosed(m_DataEvent);
        if (task->m_Dispatcher == nullptr)
            task->m_Dispatcher = this; // the queue it was dispatched to, kept when a worker takes it
        m_TaskList.Add(task);
        // Sorting modes 1 and 2 order the queue on each addition; with another value it stays
        // first in, first out. Mode 2 also sorts after a split and after each task run, which
        // picks up priorities changed while tasks were waiting.
        if (m_TaskSortingSystem == 1 || m_TaskSortingSystem == 2)
            ThreadHelperImpl::SortByPriority(m_TaskList);
        m_DataEvent->m_Set = true;
    }
    ThreadHelperImpl::s_Signal.notify_all();
}

// Adds the batch with one sort and one wake-up. An empty list returns before the data event is
// touched, which matters to workers: a fill that brought nothing must not make their queue look as
// if it had data.
void DispatcherBase::AddTasks(Kestro::ListRef<ThreadTask*> tasks)
{
    if (!tasks)
        Kestro::Raise<Kestro::ArgumentNullException>("tasks");
    if (tasks.Count() == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
        ThreadHelperImpl::RaiseIfClosed(m_DataEvent);
        for (ThreadTask* task : tasks)
        {
            if (task->m_Dispatcher == nullptr)
                task->m_Dispatcher = this;
            m_TaskList.Add(task);
        }
        if (m_TaskSortingSystem == 1 || m_TaskSortingSystem == 2)
            ThreadHelperImpl::SortByPriority(m_TaskList);
        m_DataEvent->m_Set = true;
    }
    ThreadHelperImpl::s_Signal.notify_all();
}

std::int32_t DispatcherBase::get_TaskCount()
{
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    return m_TaskList.Count();
}

// Hands over one part in divisor of the waiting tasks, rounded down; 0 is taken as 2. With 7 tasks
// and a divisor of 2 it moves 3. A quotient of 0 moves them all, as SplitTasks reads it. The count
// may change before SplitTasks takes the lock, which is why that method limits it again.
Kestro::ListRef<ThreadTask*> DispatcherBase::Split(std::int32_t divisor)
{
    if (divisor == 0)
        divisor = 2;
    return SplitTasks(get_TaskCount() / divisor);
}

// Moves tasks from the front into a new list. With 5 waiting, a count of 2 takes the first two,
// while 0, a negative count or 9 takes all five.
Kestro::ListRef<ThreadTask*> DispatcherBase::SplitTasks(std::int32_t count)
{
    Kestro::ListRef<ThreadTask*> moved = Kestro::ListRef<ThreadTask*>::New();
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    const std::int32_t waiting = m_TaskList.Count();
    const std::int32_t take = count <= 0 || count > waiting ? waiting : count;
    for (std::int32_t i = 0; i < take; ++i)
        moved.Add(m_TaskList.GetAt(i));
    for (std::int32_t i = 0; i < take; ++i)
        m_TaskList.RemoveAt(0);
    if (m_TaskSortingSystem == 2)
        ThreadHelperImpl::SortByPriority(moved);
    // The empty queue clears its data event here, also when nothing was moved. Idle workers depend
    // on this: with the event left set, their wait would return at once again and again.
    if (m_TaskList.Count() == 0 && !m_DataEvent->m_Closed)
        m_DataEvent->m_Set = false;
    return moved;
}

// Takes the tasks out one at a time and disposes each with the lock released, because
// ThreadTask::Dispose takes it too. Closing the data event last wakes those waiting for data and
// makes later additions raise.
void DispatcherBase::Dispose()
{
    for (;;)
    {
        ThreadTask* task = nullptr;
        {
            std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
            if (m_TaskList.Count() == 0)
                break;
            task = m_TaskList.GetAt(0);
            m_TaskList.RemoveAt(0);
        }
        task->Dispose();
    }
    if (m_DataEvent != nullptr)
        m_DataEvent->Close();
    m_DataEvent = nullptr;
}

// With thread defaults the dispatcher becomes the calling thread's current one, so it must be made
// on the thread that is to process it. A second one on the same thread raises. Without them it is
// just a private queue, as each worker uses.
void MainThreadDispatcher::Ctor(bool setThreadDefaults)
{
    InitDispatcher();
    if (!setThreadDefaults)
        return;
    if (ThreadHelperImpl::t_CurrentDispatcher != 0)
        Kestro::Raise<Kestro::InvalidOperationException>(ThreadHelperImpl::kDispatcherExists);
    ThreadHelperImpl::t_CurrentDispatcher = Kestro::GCHandleNew(this, Kestro::kGCHandleStrong);
    if (s_Main == nullptr)
        s_Main = this;
}

MainThreadDispatcher* MainThreadDispatcher::New(bool setThreadDefaults)
{
    MainThreadDispatcher* dispatcher = ThreadHelperImpl::NewObject<MainThreadDispatcher>();
    dispatcher->Ctor(setThreadDefaults);
    return dispatcher;
}

// Runs the front task and returns false when nothing is waiting or the dispatcher has been
// disposed. The task leaves the queue before it runs, so one that raises is not run again. It runs
// without the lock and may add tasks to this same queue.
bool MainThreadDispatcher::RunFront()
{
    ThreadTask* task = nullptr;
    {
        std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
        if (m_DataEvent == nullptr || m_TaskList.Count() == 0)
            return false;
        task = m_TaskList.GetAt(0);
        m_TaskList.RemoveAt(0);
    }
    // Restores the current task from a destructor, so it is put back as well when Run passes an
    // exception on.
    struct RestoreCurrentTask
    {
        ThreadTask* previous = ThreadHelperImpl::t_CurrentTask;
        ~RestoreCurrentTask() { ThreadHelperImpl::t_CurrentTask = previous; }
    } restore;
    ThreadHelperImpl::t_CurrentTask = task;
    task->Run();
    if (m_TaskSortingSystem == 2)
    {
        std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
        ThreadHelperImpl::SortByPriority(m_TaskList);
    }
    return true;
}

// Runs until the queue is empty, including tasks added by the tasks being run; one that always
// queues another would keep this call going. If a task raises, the exception leaves here with the
// data event still set, so the next call continues with the rest.
void MainThreadDispatcher::ProcessTasks()
{
    if (m_DataEvent == nullptr || !m_DataEvent->IsSet())
        return;
    while (RunFront())
    {
    }
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    // Checked again under the lock, since another thread may have added a task after the last
    // RunFront; the event then has to stay set. The null check covers a task that disposed this
    // dispatcher.
    if (m_TaskList.Count() == 0 && m_DataEvent != nullptr && !m_DataEvent->m_Closed)
        m_DataEvent->m_Set = false;
}

// Blocks until there is data or the exit event is set. Exit comes first, so false is returned even
// with tasks waiting, and those stay in the queue.
bool MainThreadDispatcher::ProcessTasksUntil(ThreadEvent* exitEvent)
{
    if (ThreadEvent::WaitAny(exitEvent, m_DataEvent, -1.0f) == 0)
        return false;
    ProcessTasks();
    return true;
}

// Runs one task at most and tells whether one ran; workers use this to look at their exit event
// between tasks.
bool MainThreadDispatcher::ProcessNextTask()
{
    const bool ran = RunFront();
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    if (m_TaskList.Count() == 0 && m_DataEvent != nullptr && !m_DataEvent->m_Closed)
        m_DataEvent->m_Set = false;
    return ran;
}

bool MainThreadDispatcher::ProcessNextTaskUntil(ThreadEvent* exitEvent)
{
    if (ThreadEvent::WaitAny(exitEvent, m_DataEvent, -1.0f) == 0)
        return false;
    return ProcessNextTask();
}

void MainThreadDispatcher::Dispose()
{
    for (;;)
    {
        ThreadTask* task = nullptr;
        {
            std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
            if (m_TaskList.Count() == 0)
                break;
            task = m_TaskList.GetAt(0);
            m_TaskList.RemoveAt(0);
        }
        ThreadTask* previous = ThreadHelperImpl::t_CurrentTask;
        ThreadHelperImpl::t_CurrentTask = task;
        task->Dispose();
        ThreadHelperImpl::t_CurrentTask = previous;
    }
    if (m_DataEvent != nullptr)
        m_DataEvent->Close();
    m_DataEvent = nullptr;
    // The current dispatcher is a thread-local handle, so only a disposal on the owning thread
    // releases it. That thread can then make a new dispatcher with defaults.
    if (ThreadHelperImpl::t_CurrentDispatcher != 0 &&
        Kestro::GCHandleGetTarget(ThreadHelperImpl::t_CurrentDispatcher) == this)
    {
        Kestro::GCHandleFree(ThreadHelperImpl::t_CurrentDispatcher);
        ThreadHelperImpl::t_CurrentDispatcher = 0;
    }
    if (s_Main == this)
        s_Main = nullptr;
}

MainThreadDispatcher* MainThreadDispatcher::get_Current()
{
    auto* current =
        static_cast<MainThreadDispatcher*>(Kestro::GCHandleGetTarget(ThreadHelperImpl::t_CurrentDispatcher));
    if (current == nullptr)
        Kestro::Raise<Kestro::InvalidOperationException>(ThreadHelperImpl::kNoCurrentDispatcher);
    return current;
}

ThreadTask* MainThreadDispatcher::get_CurrentTask()
{
    if (ThreadHelperImpl::t_CurrentTask == nullptr)
        Kestro::Raise<Kestro::InvalidOperationException>(ThreadHelperImpl::kNoCurrentTask);
    return ThreadHelperImpl::t_CurrentTask;
}

MainThreadDispatcher* MainThreadDispatcher::get_Main()
{
    if (s_Main == nullptr)
        Kestro::Raise<Kestro::InvalidOperationException>(ThreadHelperImpl::kNoMainDispatcher);
    return s_Main;
}

// ---- Threads ---------------------------------------------------------------------------------

void ThreadBase::InitThread(MainThreadDispatcher* targetDispatcher, bool autoStart)
{
    m_TargetDispatcher = targetDispatcher != nullptr ? targetDispatcher : MainThreadDispatcher::get_Current();
    m_ExitEvent = ThreadEvent::New(false);
    if (autoStart)
        Start();
}

Kestro::Object* ThreadBase::Do()
{
    return nullptr;
}

// Starts a run, first asking a previous one to exit and giving it one second. The same object can
// be started again this way.
void ThreadBase::Start()
{
    if (get_IsAlive() && !AbortWaitForSeconds(1.0f))
        ThreadHelperImpl::LogWarning("A helper thread was started again while its previous run had not ended; "
                                     "the previous run ends on its own.");
    std::int32_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
        // The state is set before the thread exists: set afterwards, it could overwrite the false
        // that a very short run had already written, and the thread would look alive for good.
        // Raising the generation in the same step keeps an older run from clearing m_Running.
        m_ExitEvent->m_Set = false;
        generation = ++m_Generation;
        m_HasThread = true;
        m_Running = true;
        m_HasStarted = true;
    }
    // The strong handle keeps this object from being collected while only the new thread refers to
    // it.
    auto* start = new ThreadHelperImpl::StartRecord{Kestro::GCHandleNew(this, Kestro::kGCHandleStrong), generation};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nobody joins a helper thread. Being detached, it releases its system resources by itself,
    // and its end is known only through m_Running and s_Signal.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t id;
    const int created = pthread_create(&id, &attributes, &ThreadHelperImpl::RunHelperThread, start);
    pthread_attr_destroy(&attributes);
    if (created != 0)
    {
        // No thread took over the record, so it is released here. Clearing m_Running makes the
        // object count as ended before the exception goes out.
        Kestro::GCHandleFree(start->thread);
        delete start;
        {
            std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
            m_Running = false;
        }
        Kestro::Raise<Kestro::InvalidOperationException>(ThreadHelperImpl::kThreadNotStarted);
    }
}

// Sets a flag that the running code has to poll through get_ShouldStop. On a thread never started
// it does nothing.
void ThreadBase::Exit()
{
    bool hasThread = false;
    {
        std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
        hasThread = m_HasThread;
    }
    if (hasThread)
        m_ExitEvent->Set();
}

bool ThreadBase::get_ShouldStop()
{
    return m_ExitEvent->IsSet();
}

bool ThreadBase::get_IsAlive()
{
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    return m_HasThread && m_Running;
}

bool ThreadBase::get_HasStarted()
{
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    return m_HasStarted;
}

void ThreadBase::Abort()
{
    // A runtime thread cannot be stopped from outside safely: it is asked to exit.
    Exit();
}

// Asks the thread to exit and returns true once it has ended, or at once when it was never
// started. False means it was still running at the deadline, or that the thread called this on
// itself.
bool ThreadBase::AbortWaitForSeconds(float seconds)
{
    Exit();
    if (ThreadHelperImpl::t_CurrentThread == this)
        return false; // a thread never waits for its own end
    std::unique_lock<std::mutex> lock(ThreadHelperImpl::s_Lock);
    return ThreadHelperImpl::s_Signal.wait_until(lock, ThreadHelperImpl::DeadlineAfter(seconds),
                                                 [this] { return !m_HasThread || !m_Running; });
}

// Waits for a second at most and warns if the thread is still running. The object stays usable for
// that run, whose handle keeps it alive until it ends.
void ThreadBase::Dispose()
{
    if (!AbortWaitForSeconds(1.0f))
        ThreadHelperImpl::LogWarning("A helper thread did not stop within a second of its disposal; it ends on its "
                                     "own.");
}

ActionTask* ThreadBase::Dispatch(Kestro::DelegateRef<void()> action)
{
    return GetTargetDispatcher()->Dispatch(action);
}

// Blocks until the target dispatcher has run the action. The caller must not be the thread that
// processes that dispatcher, as the queue would then never be reached.
void ThreadBase::DispatchAndWait(Kestro::DelegateRef<void()> action)
{
    Dispatch(action)->Wait();
}

// False means the time ran out; the action stays queued and may still run later.
bool ThreadBase::DispatchAndWaitFor(Kestro::DelegateRef<void()> action, float seconds)
{
    return Dispatch(action)->WaitForSeconds(seconds);
}

ThreadTask* ThreadBase::DispatchTask(ThreadTask* task)
{
    return GetTargetDispatcher()->DispatchTask(task);
}

void ThreadBase::DispatchTaskAndWait(ThreadTask* task)
{
    DispatchTask(task)->Wait();
}

Kestro::Object* ThreadBase::DispatchFunctionAndWait(Kestro::DelegateRef<Kestro::Object*()> function)
{
    return GetTargetDispatcher()->DispatchFunction(function)->get_Result();
}

MainThreadDispatcher* ThreadBase::GetTargetDispatcher()
{
    if (m_TargetDispatcher == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    return m_TargetDispatcher;
}

ThreadBase* ThreadBase::get_CurrentThread()
{
    return ThreadHelperImpl::t_CurrentThread;
}

// The body of a run: Do either does all the work and returns null, or returns an enumerator, whose
// tasks run on the target dispatcher while this thread waits for each before stepping on.
void ThreadBase::RunEntry()
{
    if (Kestro::Object* enumerator = Do())
        ThreadHelperImpl::StepEnumerator(enumerator, [this](ThreadTask* task) { DispatchTaskAndWait(task); });
}

ActionThread* ActionThread::New(Kestro::DelegateRef<void(ActionThread*)> action, bool autoStart)
{
    ActionThread* thread = ThreadHelperImpl::NewObject<ActionThread>();
    thread->m_Action = action;
    thread->InitThread(nullptr, autoStart);
    return thread;
}

Kestro::Object* ActionThread::Do()
{
    if (m_Action)
        m_Action(this);
    return nullptr;
}

EnumerableThread* EnumerableThread::New(Kestro::DelegateRef<Kestro::Object*(EnumerableThread*)> function,
                                        bool autoStart)
{
    EnumerableThread* thread = ThreadHelperImpl::NewObject<EnumerableThread>();
    thread->m_Function = function;
    thread->InitThread(nullptr, autoStart);
    return thread;
}

Kestro::Object* EnumerableThread::Do()
{
    return m_Function ? m_Function(this) : nullptr;
}

TaskWorker* TaskWorker::New(TaskDistributor* distributor)
{
    TaskWorker* worker = ThreadHelperImpl::NewObject<TaskWorker>();
    worker->m_Distributor = distributor;
    // Made without thread defaults because this runs on the creating thread, which may already
    // have its current dispatcher; a second one would raise.
    worker->m_Dispatcher = MainThreadDispatcher::New(false);
    // A worker reports to the dispatcher of the thread that made the distributor, when it has one.
    MainThreadDispatcher* target =
        static_cast<MainThreadDispatcher*>(Kestro::GCHandleGetTarget(ThreadHelperImpl::t_CurrentDispatcher));
    // The target is always given, so InitThread does not ask for a current dispatcher and a
    // distributor can be made on a thread without one. The worker is not started yet: the
    // distributor first gives it its share of tasks.
    worker->InitThread(target != nullptr ? target : worker->m_Dispatcher, false);
    return worker;
}

// Order of work: its own queue, then one task from the distributor, then sleep until there is data
// or an exit request. The exit flag is looked at between tasks, so a running task is finished and
// not cut short.
Kestro::Object* TaskWorker::Do()
{
    for (;;)
    {
        if (get_ShouldStop())
            return nullptr;
        // A task that raises is logged and the worker goes on with the next one.
        bool ran = false;
        if (Kestro::Exception* raised =
                Kestro::CatchExceptions([this, &ran] { ran = m_Dispatcher->ProcessNextTask(); }))
        {
            OrvexEngine::Debug::LogException(raised);
            ran = true;
        }
        if (ran)
            continue;
        // Tried before sleeping, and useful even when it brings nothing: taking from an empty
        // queue clears the distributor's data event, so the wait below really sleeps.
        m_Distributor->FillTasks(m_Dispatcher);
        if (m_Dispatcher->get_TaskCount() > 0)
            continue;
        // Copied to a local because the distributor sets the field to null when it is disposed;
        // the copy keeps the check and the wait on the same event.
        ThreadEvent* distributorData = m_Distributor->m_DataEvent;
        if (distributorData == nullptr || ThreadEvent::WaitAny(m_ExitEvent, distributorData, -1.0f) == 0)
            return nullptr;
        m_Distributor->FillTasks(m_Dispatcher);
    }
}

// The thread is asked to stop before its queue is closed, so that it does not meet a closed queue
// while filling it. Tasks still in that queue are then disposed, which releases their waiters with
// an exception.
void TaskWorker::Dispose()
{
    ThreadBase::Dispose();
    m_Dispatcher->Dispose();
}

// ---- Distributor -----------------------------------------------------------------------------

void TaskDistributor::Ctor(std::int32_t workerThreadCount, bool autoStart)
{
    InitDispatcher();
    if (workerThreadCount < 1)
        workerThreadCount = DefaultWorkerCount(ProcessorCount());
    {
        std::lock_guard<std::recursive_mutex> lock(ThreadHelperImpl::s_WorkerLock);
        m_WorkerThreads = Kestro::ArrayRef<TaskWorker*>::New(workerThreadCount);
        for (std::int32_t i = 0; i < workerThreadCount; ++i)
            m_WorkerThreads.SetAt(i, TaskWorker::New(this));
    }
    if (s_Main == nullptr)
        s_Main = this;
    if (autoStart)
        Start();
}

TaskDistributor* TaskDistributor::New(std::int32_t workerThreadCount, bool autoStart)
{
    TaskDistributor* distributor = ThreadHelperImpl::NewObject<TaskDistributor>();
    distributor->Ctor(workerThreadCount, autoStart);
    return distributor;
}

// Gives each worker that is not running a share, then starts it. With 10 tasks and 4 workers the
// shares are 2, 2, 1 and 1, as each is a quarter of what is left, rounded down; the remaining 4
// are fetched one by one. Live workers are skipped, so calling this again only revives ended ones.
void TaskDistributor::Start()
{
    std::lock_guard<std::recursive_mutex> lock(ThreadHelperImpl::s_WorkerLock);
    const std::int32_t count = m_WorkerThreads.Length();
    for (std::int32_t i = 0; i < count; ++i)
    {
        TaskWorker* worker = m_WorkerThreads.GetAt(i);
        if (worker->get_IsAlive())
            continue;
        // Fewer waiting tasks than workers make a share of 0, which means all of them.
        worker->m_Dispatcher->AddTasks(Split(count));
        worker->Start();
    }
}

// One task at a time, so a long task holds up no others that idle workers could take.
void TaskDistributor::FillTasks(MainThreadDispatcher* workerDispatcher)
{
    workerDispatcher->AddTasks(SplitTasks(1));
}

// Workers are disposed one after another under the worker lock, each taking up to a second if its
// task does not end. The data event closes last because a worker waiting on it would otherwise
// wake to an exception instead of its exit request.
void TaskDistributor::Dispose()
{
    // The waiting tasks first, then the workers, and the data event they wait on last.
    for (;;)
    {
        ThreadTask* task = nullptr;
        {
            std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
            if (m_TaskList.Count() == 0)
                break;
            task = m_TaskList.GetAt(0);
            m_TaskList.RemoveAt(0);
        }
        task->Dispose();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(ThreadHelperImpl::s_WorkerLock);
        if (m_WorkerThreads)
        {
            for (std::int32_t i = 0; i < m_WorkerThreads.Length(); ++i)
                m_WorkerThreads.GetAt(i)->Dispose();
        }
        // An empty array instead of null lets a later Start or a second Dispose run through
        // without finding workers.
        m_WorkerThreads = Kestro::ArrayRef<TaskWorker*>::New(0);
    }
    if (m_DataEvent != nullptr)
        m_DataEvent->Close();
    m_DataEvent = nullptr;
    if (s_Main == this)
        s_Main = nullptr;
}

// Raises only when the calling thread is a worker of this very distributor. Workers of another
// distributor and other threads may wait, as they do not occupy one of its workers.
void TaskDistributor::CheckNotOnWorker(TaskDistributor* distributor)
{
    ThreadBase* current = ThreadHelperImpl::t_CurrentThread;
    if (current != nullptr && current->IsInstanceOf(Kestro::ClassOf<TaskWorker*>()) &&
        static_cast<TaskWorker*>(current)->m_Distributor == distributor)
        Kestro::Raise<Kestro::InvalidOperationException>(ThreadHelperImpl::kWaitOnOwnWorker);
}

std::int32_t TaskDistributor::ProcessorCount()
{
    // The engine's count when it offers one to scripts, else the machine's.
    static Kestro::InternalCall<std::int32_t()> s_ProcessorCount("OrvexEngine.SystemInfo::get_processorCount()");
    // A call that raises or gives less than 1 falls back to the machine's count. That one may be 0
    // when unknown, so the result is at least 1.
    std::int32_t count = 0;
    if (Kestro::CatchExceptions([&count] { count = s_ProcessorCount(); }) != nullptr || count < 1)
        count = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    return count < 1 ? 1 : count;
}

// ---- ThreadHelper ----------------------------------------------------------------------------

ThreadHelper* ThreadHelper::get_Instance()
{
    if (OrvexEngine::Object::op_Implicit(s_Instance))
        return s_Instance;
    ThreadHelper* helper = OrvexEngine::Object::FindObjectOfType<ThreadHelper>();
    if (!OrvexEngine::Object::op_Implicit(helper))
    {
        OrvexEngine::GameObject* holder =
            OrvexEngine::GameObject::New(Kestro::String::New(ThreadHelperImpl::kHelperObjectName));
        holder->set_hideFlags(ThreadHelperImpl::kHelperHideFlags);
        helper = holder->AddComponent<ThreadHelper>();
    }
    s_Instance = helper;
    helper->EnsureHelper();
    return helper;
}

// Fills in only what is missing, so it can run again for a helper found in the scene. The
// dispatcher comes before the distributor because new workers take the calling thread's current
// dispatcher as their target. The 0 asks for the default number of workers.
void ThreadHelper::EnsureHelper()
{
    if (!m_RegisteredThreads)
        m_RegisteredThreads = Kestro::ListRef<ThreadBase*>::New();
    if (m_Dispatcher == nullptr)
        m_Dispatcher = MainThreadDispatcher::New(true);
    if (m_TaskDistributor == nullptr)
        m_TaskDistributor = TaskDistributor::New(0, true);
    // No web player exists on this platform.
    s_IsWebPlayer = false;
}

MainThreadDispatcher* ThreadHelper::get_Dispatcher()
{
    return get_Instance()->m_Dispatcher;
}

TaskDistributor* ThreadHelper::get_TaskDistributor()
{
    return get_Instance()->m_TaskDistributor;
}

// Keeps a thread at most once in the list that Update clears of ended threads and OnDestroy stops.
// The lock is needed as threads can be made from other threads.
void ThreadHelper::RegisterThread(ThreadBase* thread)
{
    std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
    if (m_RegisteredThreads.IndexOf(thread) < 0)
        m_RegisteredThreads.Add(thread);
}

// The thread is made without starting and registered first, so it is already in the list when its
// code begins to run. The calling thread needs a current dispatcher, which becomes the thread's
// target.
ActionThread* ThreadHelper::CreateThread(Kestro::DelegateRef<void(ActionThread*)> action, bool autoStart)
{
    ThreadHelper* helper = get_Instance();
    // The action runs inside a handler that logs what it raises; the thread then ends.
    ActionThread* thread =
        ActionThread::New(Kestro::DelegateRef<void(ActionThread*)>::New([action](ActionThread* self) {
                              if (Kestro::Exception* raised = Kestro::CatchExceptions([action, self] { action(self); }))
                                  OrvexEngine::Debug::LogException(raised);
                          }),
                          false);
    helper->RegisterThread(thread);
    if (autoStart)
        thread->Start();
    return thread;
}

ActionThread* ThreadHelper::CreateThreadSimple(Kestro::DelegateRef<void()> action, bool autoStart)
{
    return CreateThread(Kestro::DelegateRef<void(ActionThread*)>::New([action](ActionThread*) { action(); }),
                        autoStart);
}

// The function is not wrapped as in CreateThread; what it or its enumerator raises is caught and
// logged by RunHelperThread, which also ends the thread.
EnumerableThread* ThreadHelper::CreateEnumerableThread(Kestro::DelegateRef<Kestro::Object*(EnumerableThread*)> function,
                                                       bool autoStart)
{
    ThreadHelper* helper = get_Instance();
    EnumerableThread* thread = EnumerableThread::New(function, false);
    helper->RegisterThread(thread);
    if (autoStart)
        thread->Start();
    return thread;
}

EnumerableThread* ThreadHelper::CreateEnumerableThreadSimple(Kestro::DelegateRef<Kestro::Object*()> function,
                                                             bool autoStart)
{
    return CreateEnumerableThread(Kestro::DelegateRef<Kestro::Object*(EnumerableThread*)>::New(
                                      [function](EnumerableThread*) -> Kestro::Object* { return function(); }),
                                  autoStart);
}

// Runs the waiting main-thread tasks each frame, then drops threads that have ended. An exception
// from a task leaves the method before the clean-up, which then happens in a later frame.
void ThreadHelper::Update()
{
    if (m_Dispatcher != nullptr)
        m_Dispatcher->ProcessTasks();
    if (!m_RegisteredThreads)
        return;
    // Threads that ran and ended; one made without starting waits for its start.
    Kestro::ListRef<ThreadBase*> finished = Kestro::ListRef<ThreadBase*>::New();
    {
        std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
        for (ThreadBase* thread : m_RegisteredThreads)
        {
            if (thread->m_HasStarted && !(thread->m_HasThread && thread->m_Running))
                finished.Add(thread);
        }
        for (ThreadBase* thread : finished)
            m_RegisteredThreads.Remove(thread);
    }
    for (ThreadBase* thread : finished)
        thread->Dispose();
}

// Copies and clears the list under the lock and disposes the threads outside it, each waiting up
// to a second. Disposing the dispatcher next closes its queued tasks, which wakes workers blocked
// on one of them, so the distributor's disposal after it need not sit out its timeout for those.
void ThreadHelper::OnDestroy()
{
    if (m_RegisteredThreads)
    {
        Kestro::ListRef<ThreadBase*> threads = Kestro::ListRef<ThreadBase*>::New();
        {
            std::lock_guard<std::mutex> lock(ThreadHelperImpl::s_Lock);
            for (ThreadBase* thread : m_RegisteredThreads)
                threads.Add(thread);
            m_RegisteredThreads.Clear();
        }
        for (ThreadBase* thread : threads)
            thread->Dispose();
    }
    if (m_Dispatcher != nullptr)
        m_Dispatcher->Dispose();
    m_Dispatcher = nullptr;
    if (m_TaskDistributor != nullptr)
        m_TaskDistributor->Dispose();
    m_TaskDistributor = nullptr;
    if (s_Instance == this)
        s_Instance = nullptr;
}
} // namespace OrvexSlippyMap
