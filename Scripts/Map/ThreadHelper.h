#pragma once
// Background work for the map scripts, with results handed back to the main thread.
//
// - Tasks (ThreadTask: ActionTask, ResultTask) wait in dispatchers (task queues) until a thread
//   drains them; each has an abort event and an ended event. A task whose work throws still ends
//   (failed), so nobody waits for it for ever.
// - MainThreadDispatcher is a queue bound to one thread: the main thread's is drained once per
//   frame by ThreadHelper's Update, so work dispatched to it runs on the main thread.
// - Helper threads (ActionThread, EnumerableThread) run an action or an enumerator on a thread of
//   the script runtime; an enumerator's yielded tasks run on the dispatcher of the thread that
//   created the helper thread, and the enumerator goes on once they have run.
// - TaskDistributor is a queue with a pool of worker threads (TaskWorker) that take its tasks.
// - ThreadHelper is the singleton component that owns the main thread's dispatcher and the shared
//   distributor, drains the one every frame and disposes helper threads that have finished.
//
//   ThreadHelper::CreateThreadSimple(DelegateRef<void()>::New([bytes] {
//       Result* parsed = Parse(bytes);                               // on the worker
//       ThreadHelper::get_Dispatcher()->Dispatch(DelegateRef<void()>::New([parsed] { Publish(parsed); }));
//   }), true);
//
// Threads stop cooperatively: Exit sets the exit event the thread's work checks. A thread that
// does not stop within the time given to it is left to end on its own (a runtime thread cannot be
// killed safely) and is reported.
//
// One lock guards every queue and event of the helper; waits are condition waits on it, which the
// collector's stop signal interrupts.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/Behaviours.h"

#include <cstdint>

namespace OrvexSlippyMap
{
struct DispatcherBase;
struct MainThreadDispatcher;
struct TaskDistributor;
struct ThreadBase;

// A manual-reset event: stays set until reset. Closed events refuse every use.
struct ThreadEvent : Kestro::Object
{
    bool m_Set;
    bool m_Closed;

    static ThreadEvent* New(bool initiallySet);

    void Set();
    void Reset();
    // Set, tested without waiting.
    bool IsSet();
    void Wait();
    // False when the time ran out first.
    bool WaitForSeconds(float seconds);
    void Close();
    // The index of the first set event (0 or 1), or -1 when the time ran out; a negative time
    // waits without limit.
    static std::int32_t WaitAny(ThreadEvent* first, ThreadEvent* second, float seconds);
};

struct ThreadTask : Kestro::Object
{
    std::int32_t m_Priority;
    ThreadEvent* m_AbortEvent;
    ThreadEvent* m_EndedEvent;
    bool m_HasStarted;
    // The work raised: the task ended and counts as failed.
    bool m_Raised;
    // The queue the task was first dispatched to.
    DispatcherBase* m_Dispatcher;

    // Makes the events; every kind of task calls it from its constructor.
    void InitTask();

    // The work: returns an enumerator whose yielded tasks run on the running helper thread's
    // target dispatcher, or null.
    virtual Kestro::Object* Do();

    std::int32_t get_Priority() { return m_Priority; }
    void set_Priority(std::int32_t priority) { m_Priority = priority; }
    bool get_HasStarted();
    bool get_ShouldAbort();
    bool get_HasEnded();
    bool get_IsSucceeded();
    bool get_IsFailed();

    void Abort();
    void Wait();
    bool WaitForSeconds(float seconds);
    void AbortWait();
    bool AbortWaitForSeconds(float seconds);
    // Waits for a started task to end, then closes the events.
    void Dispose();

    // Runs the task on the calling thread (the thread draining its queue). A raising work ends
    // the task as failed and the exception goes on to the caller.
    void Run();

    // Work that does not raise: an exception aborts the calling thread's current task instead.
    static Kestro::DelegateRef<void()> SafeAction(Kestro::DelegateRef<void()> action);
    static Kestro::DelegateRef<Kestro::Object*()> SafeFunction(Kestro::DelegateRef<Kestro::Object*()> function);
};

struct ActionTask : ThreadTask
{
    Kestro::DelegateRef<void()> m_Action;

    static ActionTask* New(Kestro::DelegateRef<void()> action);
    Kestro::Object* Do() override;
};

// A task with a result (boxed for values).
struct ResultTask : ThreadTask
{
    Kestro::DelegateRef<Kestro::Object*()> m_Function;
    Kestro::Object* m_Result;

    static ResultTask* New(Kestro::DelegateRef<Kestro::Object*()> function);
    Kestro::Object* Do() override;

    // Waits for the end, then the result.
    Kestro::Object* get_Result();
    // Waits at most the time: the result when the task succeeded by then, else the default.
    Kestro::Object* GetResultWithin(float seconds, Kestro::Object* defaultValue);
    // The same, typed: a result of another type raises System.InvalidCastException.
    template<typename T>
    T* GetResult(float seconds, T* defaultValue)
    {
        return OrvexEngine::CastTo<T>(GetResultWithin(seconds, defaultValue));
    }
    // The same for a value result (unboxed): the fallback when the task did not succeed in time, a
    // result of another type raises System.InvalidCastException and a missing one
    // System.NullReferenceException.
    template<typename T>
    T GetResultValue(float seconds, T fallback)
    {
        if constexpr (std::is_pointer_v<T>)
            return GetResult<std::remove_pointer_t<T>>(seconds, fallback);
        else
        {
            if (!get_HasEnded())
                WaitForSeconds(seconds);
            if (!get_IsSucceeded())
                return fallback;
            return UnboxResult<T>(GetResultWithin(0.0f, nullptr));
        }
    }
    // The result, waited for without a time limit, as T.
    template<typename T>
    T GetResultValue()
    {
        if constexpr (std::is_pointer_v<T>)
            return OrvexEngine::CastTo<std::remove_pointer_t<T>>(get_Result());
        else
            return UnboxResult<T>(get_Result());
    }

    // A function of T as the task's function: references pass, values are boxed.
    template<typename T>
    static Kestro::DelegateRef<Kestro::Object*()> BoxingFunction(Kestro::DelegateRef<T()> function)
    {
        if (!function)
            Kestro::Raise<Kestro::ArgumentNullException>("function");
        return Kestro::DelegateRef<Kestro::Object*()>::New([function]() -> Kestro::Object* {
            if constexpr (std::is_pointer_v<T>)
                return function();
            else
                return Kestro::ResultToObject<T>(function(), nullptr);
        });
    }

private:
    template<typename T>
    static T UnboxResult(Kestro::Object* result)
    {
        if (result == nullptr)
            Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
        if (result->GetClass() != Kestro::ClassOf<T>())
            Kestro::Raise<Kestro::InvalidCastException>(
                "Specified cast is not valid: " + result->GetClass()->GetFullName() + " is not " +
                Kestro::ClassOf<T>()->GetFullName() + ".");
        return Kestro::UnboxAs<T>(result);
    }
};

// A task queue; the list is guarded by the helper's lock.
struct DispatcherBase : Kestro::Object
{
    Kestro::ListRef<ThreadTask*> m_TaskList;
    ThreadEvent* m_DataEvent;
    // 0: no sorting; 1: sort when tasks are added; 2: also after every task run.
    std::int32_t m_TaskSortingSystem;

    void InitDispatcher();
    // Called before a dispatch; refuses dispatches the queue cannot take.
    virtual void CheckAccessLimitation() {}

    ActionTask* Dispatch(Kestro::DelegateRef<void()> action);
    ThreadTask* DispatchTask(ThreadTask* task);
    ResultTask* DispatchFunction(Kestro::DelegateRef<Kestro::Object*()> function);
    // The typed dispatch: the access check first (a refusal raises and nothing is made or queued),
    // then a task whose result is the function's value (boxed for values), queued and returned.
    template<typename T>
    ResultTask* Dispatch(Kestro::DelegateRef<T()> function)
    {
        CheckAccessLimitation();
        ResultTask* task = ResultTask::New(ResultTask::BoxingFunction(function));
        AddTask(task);
        return task;
    }
    void AddTask(ThreadTask* task);
    void AddTasks(Kestro::ListRef<ThreadTask*> tasks);
    std::int32_t get_TaskCount();
    // The first TaskCount / divisor tasks (a divisor of 0 counts as 2), moved out of the queue.
    Kestro::ListRef<ThreadTask*> Split(std::int32_t divisor);
    // The first count tasks (0: all), moved out of the queue.
    Kestro::ListRef<ThreadTask*> SplitTasks(std::int32_t count);
    // Disposes every waiting task, then closes the data event.
    virtual void Dispose();
};

struct MainThreadDispatcher : DispatcherBase
{
    // With thread defaults, the calling thread must have no dispatcher yet: this one becomes its
    // Current (and Main when there is none).
    void Ctor(bool setThreadDefaults);
    static MainThreadDispatcher* New(bool setThreadDefaults);

    // Runs every waiting task; returns at once when none waits.
    void ProcessTasks();
    // Waits until the exit event or a task comes: false when the exit event woke it.
    bool ProcessTasksUntil(ThreadEvent* exitEvent);
    // Runs the first waiting task; false when none waits.
    bool ProcessNextTask();
    bool ProcessNextTaskUntil(ThreadEvent* exitEvent);
    void Dispose() override;

    // Raise InvalidOperationException when there is none.
    static MainThreadDispatcher* get_Current();
    static ThreadTask* get_CurrentTask();
    static MainThreadDispatcher* get_Main();

    static MainThreadDispatcher* s_Main;

private:
    bool RunFront();
};

struct ThreadBase : Kestro::Object
{
    MainThreadDispatcher* m_TargetDispatcher;
    ThreadEvent* m_ExitEvent;
    bool m_HasThread;  // a runtime thread was made
    bool m_Running;    // it has not ended
    bool m_HasStarted; // Start ran at least once
    std::int32_t m_Generation;

    // Called by every kind's constructor once its work is set: a null target means the calling
    // thread's Current dispatcher.
    void InitThread(MainThreadDispatcher* targetDispatcher, bool autoStart);

    virtual Kestro::Object* Do();

    void Start();
    void Exit();
    bool get_ShouldStop();
    bool get_IsAlive();
    bool get_HasStarted();
    void Abort();
    // Exits and waits for the end at most the time; false when the thread was still running.
    bool AbortWaitForSeconds(float seconds);
    virtual void Dispose();

    ActionTask* Dispatch(Kestro::DelegateRef<void()> action);
    void DispatchAndWait(Kestro::DelegateRef<void()> action);
    bool DispatchAndWaitFor(Kestro::DelegateRef<void()> action, float seconds);
    ThreadTask* DispatchTask(ThreadTask* task);
    void DispatchTaskAndWait(ThreadTask* task);
    Kestro::Object* DispatchFunctionAndWait(Kestro::DelegateRef<Kestro::Object*()> function);
    // The typed dispatch on the target dispatcher.
    template<typename T>
    ResultTask* Dispatch(Kestro::DelegateRef<T()> function)
    {
        return GetTargetDispatcher()->Dispatch(function);
    }
    // Dispatches and waits for the end without a time limit: the function's value.
    template<typename T>
    T DispatchAndWait(Kestro::DelegateRef<T()> function)
    {
        ResultTask* task = Dispatch(function);
        task->Wait();
        return task->GetResultValue<T>();
    }
    // Dispatches and waits at most the time: the function's value, or the fallback when the task
    // did not succeed by then.
    template<typename T>
    T DispatchAndWait(Kestro::DelegateRef<T()> function, float seconds, T fallback)
    {
        ResultTask* task = Dispatch(function);
        task->WaitForSeconds(seconds);
        return task->GetResultValue<T>(0.0f, fallback);
    }
    // The target dispatcher; a thread without one raises System.NullReferenceException.
    MainThreadDispatcher* GetTargetDispatcher();

    static ThreadBase* get_CurrentThread();

    // The runtime thread's work (internal).
    void RunEntry();
};

struct ActionThread : ThreadBase
{
    Kestro::DelegateRef<void(ActionThread*)> m_Action;

    static ActionThread* New(Kestro::DelegateRef<void(ActionThread*)> action, bool autoStart);
    Kestro::Object* Do() override;
};

struct EnumerableThread : ThreadBase
{
    Kestro::DelegateRef<Kestro::Object*(EnumerableThread*)> m_Function;

    static EnumerableThread* New(Kestro::DelegateRef<Kestro::Object*(EnumerableThread*)> function, bool autoStart);
    Kestro::Object* Do() override;
};

struct TaskWorker : ThreadBase
{
    TaskDistributor* m_Distributor;
    MainThreadDispatcher* m_Dispatcher;

    static TaskWorker* New(TaskDistributor* distributor);
    Kestro::Object* Do() override;
    void Dispose() override;
};

struct TaskDistributor : DispatcherBase
{
    Kestro::ArrayRef<TaskWorker*> m_WorkerThreads;

    // A count below 1 is three workers per processor.
    void Ctor(std::int32_t workerThreadCount, bool autoStart);
    static TaskDistributor* New(std::int32_t workerThreadCount, bool autoStart);

    // Gives each idle worker its share of the waiting tasks and starts it.
    void Start();
    // Moves one waiting task to the worker's queue.
    void FillTasks(MainThreadDispatcher* workerDispatcher);
    void Dispose() override;
    std::int32_t get_WorkerCount() { return m_WorkerThreads ? m_WorkerThreads.Length() : 0; }

    // Raises InvalidOperationException on one of the distributor's own workers, where waiting for
    // the distributor would block the worker that should do the work.
    static void CheckNotOnWorker(TaskDistributor* distributor);
    static std::int32_t DefaultWorkerCount(std::int32_t processorCount) { return processorCount * 3; }
    static std::int32_t ProcessorCount();

    static TaskDistributor* s_Main;
};

// The singleton component on a hidden game object.
struct ThreadHelper : OrvexEngine::MonoBehaviour
{
    MainThreadDispatcher* m_Dispatcher;
    TaskDistributor* m_TaskDistributor;
    Kestro::ListRef<ThreadBase*> m_RegisteredThreads;

    static ThreadHelper* get_Instance();
    static MainThreadDispatcher* get_Dispatcher();
    static TaskDistributor* get_TaskDistributor();
    static bool get_IsWebPlayer() { return s_IsWebPlayer; }

    static ActionThread* CreateThread(Kestro::DelegateRef<void(ActionThread*)> action, bool autoStart);
    static ActionThread* CreateThreadSimple(Kestro::DelegateRef<void()> action, bool autoStart);
    static EnumerableThread* CreateEnumerableThread(Kestro::DelegateRef<Kestro::Object*(EnumerableThread*)> function,
                                                    bool autoStart);
    static EnumerableThread* CreateEnumerableThreadSimple(Kestro::DelegateRef<Kestro::Object*()> function,
                                                          bool autoStart);

    // The helper's set-up: the main thread's dispatcher and the shared distributor when absent.
    void EnsureHelper();
    void Update();
    void OnDestroy();

    static ThreadHelper* s_Instance;
    static bool s_IsWebPlayer;

private:
    void RegisterThread(ThreadBase* thread);
};
} // namespace OrvexSlippyMap
