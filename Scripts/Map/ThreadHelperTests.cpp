/*
 * Exercises the task queues, helper threads, distributor and singleton component of the thread
 * helper. The queue tests need no second thread: they dispatch, then drain by hand. In the thread
 * tests the test thread plays the main thread, so it has to keep draining its dispatcher while
 * helpers run, or a helper waiting for handed-back work would never go on. Tasks leave numbers in
 * a shared Trace, whose order shows what ran and when. The component test replaces the hand drain
 * with calls to Update, and ends by checking that the thread can take a new dispatcher.
 */
#include "Scripts/Map/ThreadHelper.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Runtime.h"
#include "Platform/Kestro/Thread.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <pthread.h>
#include <string>
#include <thread>

namespace ThreadHelperTests
{
// Initialised at namespace scope because GoogleTest only sets up environments that are registered
// before the tests start running.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using namespace OrvexSlippyMap;
using Kestro::DelegateRef;

// Numbers appended by tasks, kept where the collector sees them.
struct Trace : Kestro::Object
{
    // Not locked: the tests order their writers, by waiting for each other or for a thread's end,
    // before another thread touches the list.
    Kestro::ListRef<std::int32_t> m_Values;
    // Raised by a helper's action when it finds itself on the test thread, so 0 is the passing
    // value. It is read only after the helper has ended.
    std::int32_t m_MainThreadRuns;

    static Trace* New()
    {
        // Traces are made here rather than by Object::New alone, because tasks add to the list
        // without checking that it exists.
        Trace* trace = static_cast<Trace*>(Kestro::Object::New(Kestro::ClassOf<Trace*>()));
        trace->m_Values = Kestro::ListRef<std::int32_t>::New();
        return trace;
    }
};

// An enumerator yielding two tasks, each appending to the trace.
struct TwoSteps : Kestro::Object
{
    Trace* m_Trace;
    // Counts the tasks already yielded. The test that makes the enumerator sets only the trace and
    // relies on this starting at 0.
    std::int32_t m_Step;
    ThreadTask* m_Current;

    // The first call sees step 0 and makes the task for 100, the second makes the one for 101, and
    // the third returns false with the step left at 2.
    bool MoveNext()
    {
        if (m_Step >= 2)
            return false;
        const std::int32_t value = 100 + m_Step++;
        // The task runs later and on another thread, so its lambda takes copies: the value stays
        // that of this step after m_Step has moved on.
        Trace* trace = m_Trace;
        m_Current = ActionTask::New(DelegateRef<void()>::New([trace, value] { trace->m_Values.Add(value); }));
        return true;
    }
    // Returns the same task until the next MoveNext, so whoever queues it and whoever waits for it
    // see one object.
    Kestro::Object* GetCurrent() { return m_Current; }
    // Does not rewind, so an enumerator is good for a single walk; a second one would yield
    // nothing.
    void Reset() {}
};
// A queue that refuses every dispatch, as a dispatcher with access limits does from a thread it
// does not serve.
struct RefusingDispatcher : MainThreadDispatcher
{
    // The typed Dispatch calls this before it makes a task, so raising here leaves the queue
    // untouched.
    void CheckAccessLimitation() override
    {
        Kestro::Raise<Kestro::InvalidOperationException>("No dispatching from here.");
    }
};
} // namespace ThreadHelperTests

// Registered with MainThreadDispatcher as its base so that the test can create one through
// ClassOf. The body is empty because the type adds no fields.
KESTRO_CLASS(ThreadHelperTests::RefusingDispatcher, OrvexSlippyMap::MainThreadDispatcher, MonoTest::kTestImage,
             "ThreadHelperTests", "RefusingDispatcher")
{
}

KESTRO_CLASS(ThreadHelperTests::Trace, Kestro::Object, MonoTest::kTestImage, "ThreadHelperTests", "Trace")
{
    // Only the list is declared; the run counter is a plain number and refers to no object.
    c.Field("values", &ThreadHelperTests::Trace::m_Values);
}

KESTRO_CLASS(ThreadHelperTests::TwoSteps, Kestro::Object, MonoTest::kTestImage, "ThreadHelperTests", "TwoSteps")
{
    using Steps = ThreadHelperTests::TwoSteps;
    // A helper thread's function returns a plain object, so the class has to declare the interface
    // for its result to be walked as an enumerator.
    c.Implements<Kestro::IEnumerator>();
    c.Field("trace", &Steps::m_Trace);
    c.Field("current", &Steps::m_Current);
    // The three names are those of the IEnumerator members, with the property read through its
    // get_ accessor. Renaming one here would break the interface, whatever the C++ method is
    // called.
    c.Method<&Steps::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Steps::GetCurrent>("get_Current", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Steps::Reset>("Reset", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

namespace ThreadHelperTests
{
ActionTask* Appending(Trace* trace, std::int32_t value, std::int32_t priority = 0)
{
    ActionTask* task = ActionTask::New(DelegateRef<void()>::New([trace, value] { trace->m_Values.Add(value); }));
    // Has to be set before the task is dispatched: a queue with sorting system 1 sorts when tasks
    // are added.
    task->m_Priority = priority;
    return task;
}

// Copies the list into a standard vector, which GoogleTest can compare and print element by
// element.
std::vector<std::int32_t> Values(Trace* trace)
{
    std::vector<std::int32_t> values;
    for (std::int32_t value : trace->m_Values)
        values.push_back(value);
    return values;
}

// Drains the dispatcher as the main thread's frames do, until the condition holds (bounded).
bool DrainUntil(MainThreadDispatcher* dispatcher, const std::function<bool()>& done)
{
    // Bounds the loop so that a helper that never ends fails the test instead of hanging it. The
    // condition is tested before the clock, so one that already holds returns true without a
    // drain.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Returns at once on an empty queue, which makes this a polling loop. An exception from a
        // task leaves through here to the test. Work queued after the last drain stays queued when
        // the loop ends.
        dispatcher->ProcessTasks();
        std::this_thread::yield();
    }
    return true;
}

TEST(ThreadHelperQueues, ASortingQueueRunsHigherPrioritiesFirst)
{
    Trace* trace = Trace::New();
    MainThreadDispatcher* queue = MainThreadDispatcher::New(false);
    // Sorts on adding only. Dispatching 1, 5 and 3 should give the orders 1, then 5 1, then 5 3 1.
    queue->m_TaskSortingSystem = 1;
    for (std::int32_t priority : {1, 5, 3})
        queue->DispatchTask(Appending(trace, priority, priority));
    queue->ProcessTasks();
    EXPECT_EQ((std::vector<std::int32_t>{5, 3, 1}), Values(trace));
    // Nothing waits: it returns at once, and the data event is clear.
    queue->ProcessTasks();
    EXPECT_FALSE(queue->m_DataEvent->IsSet());
    // The variant without an exit event does not wait for a task: on an empty queue it reports
    // false.
    EXPECT_FALSE(queue->ProcessNextTask());
    queue->Dispose();
}

TEST(ThreadHelperQueues, SplittingMovesItsShareOfTheWaitingTasks)
{
    struct Case
    {
        bool bySplit;
        std::int32_t argument;
        std::int32_t moved;
    };
    // With ten tasks waiting, Split(4) moves 10 / 4 = 2, and Split(0) counts as a divisor of 2 and
    // moves 5. SplitTasks(0) means all, and a count of 12 is limited to the 10 present. Split(20)
    // gives 10 / 20 = 0 in whole numbers, and a count of 0 again means all, hence 10.
    const Case cases[] = {{true, 4, 2}, {true, 0, 5}, {false, 0, 10}, {false, 3, 3}, {false, 12, 10}, {true, 20, 10}};
    Trace* trace = Trace::New();
    for (const Case& test : cases)
    {
        // Each case needs its own queue, since a split takes tasks out of it.
        MainThreadDispatcher* queue = MainThreadDispatcher::New(false);
        for (std::int32_t i = 0; i < 10; ++i)
            queue->AddTask(Appending(trace, i));
        Kestro::ListRef<ThreadTask*> moved =
            test.bySplit ? queue->Split(test.argument) : queue->SplitTasks(test.argument);
        EXPECT_EQ(test.moved, moved.Count()) << (test.bySplit ? "Split " : "SplitTasks ") << test.argument;
        EXPECT_EQ(10 - test.moved, queue->get_TaskCount());
        // The data event follows whether anything still waits.
        EXPECT_EQ(test.moved < 10, queue->m_DataEvent->IsSet());
        queue->Dispose();
    }
}

TEST(ThreadHelperQueues, TasksEndInEveryCaseAndReportHowTheyEnded)
{
    Trace* trace = Trace::New();
    MainThreadDispatcher* queue = MainThreadDispatcher::New(false);

    // Aborted before it ran: it ends without running and failed.
    ActionTask* aborted = Appending(trace, 1);
    // Aborted before it is queued, so the drain is certain to meet it with its abort event already
    // set.
    aborted->Abort();
    queue->DispatchTask(aborted);
    // Work that raises: the task still ends (failed) and the exception reaches the drainer.
    ActionTask* raising = ActionTask::New(
        DelegateRef<void()>::New([] { Kestro::Raise<Kestro::InvalidOperationException>("work failed"); }));
    queue->DispatchTask(raising);
    ActionTask* plain = Appending(trace, 2);
    queue->DispatchTask(plain);

    // The drain passes the aborted task, runs the raising one and leaves with its exception, so
    // the plain task behind it is not reached. The order of the three dispatches matters for the
    // checks below.
    Kestro::Exception* raised = Kestro::CatchExceptions([queue] { queue->ProcessTasks(); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ("work failed", raised->GetMessageUTF8());
    EXPECT_TRUE(aborted->get_HasEnded());
    EXPECT_TRUE(aborted->get_IsFailed());
    // Tells this failure from the aborted one: here the work did begin.
    EXPECT_TRUE(raising->get_HasStarted());
    EXPECT_TRUE(raising->get_IsFailed());
    // Waiting for it returns: nobody blocks on a task whose work raised.
    raising->Wait();
    // The rest waits for the next drain.
    EXPECT_FALSE(plain->get_HasStarted());
    queue->ProcessTasks();
    EXPECT_TRUE(plain->get_IsSucceeded());
    // The missing 1 shows that the aborted task's action never ran.
    EXPECT_EQ(std::vector<std::int32_t>{2}, Values(trace));

    // A result task hands back its value; a safe function turns a raise into the default and
    // aborts the task that ran it.
    ResultTask* answer = queue->DispatchFunction(
        DelegateRef<Kestro::Object*()>::New([]() -> Kestro::Object* { return Kestro::String::New("42"); }));
    // SafeFunction keeps the exception from the drainer, so the drain below needs no catch, unlike
    // the one with the raising task above.
    ResultTask* safe = queue->DispatchFunction(ThreadTask::SafeFunction(DelegateRef<Kestro::Object*()>::New(
        []() -> Kestro::Object* { Kestro::Raise<Kestro::FormatException>("bad"); })));
    queue->ProcessTasks();
    EXPECT_TRUE(static_cast<Kestro::String*>(answer->get_Result())->Equals("42"));
    EXPECT_TRUE(safe->get_IsFailed());
    Kestro::Object* fallback = Kestro::String::New("default");
    // Compares pointers: the very object passed as default comes back, even though the task has
    // ended.
    EXPECT_EQ(fallback, safe->GetResultWithin(0.0f, fallback));
    // Typed: the result as its type, the fallback for a failed task, and another type refused.
    EXPECT_TRUE(answer->GetResult<Kestro::String>(0.0F, nullptr)->Equals("42"));
    EXPECT_EQ(fallback, safe->GetResult<Kestro::String>(0.0F, static_cast<Kestro::String*>(fallback)));
    // The task succeeded with a string, so the default is not used and the cast to ThreadTask is
    // what raises.
    Kestro::Exception* refused = Kestro::CatchExceptions([&] { answer->GetResult<ThreadTask>(0.0F, nullptr); });
    ASSERT_NE(nullptr, refused);
    EXPECT_TRUE(refused->IsInstanceOf(Kestro::ClassOf<Kestro::InvalidCastException*>()));
    // Unfinished, with no time to wait: the fallback at once.
    ResultTask* pending = queue->DispatchFunction(
        DelegateRef<Kestro::Object*()>::New([]() -> Kestro::Object* { return Kestro::String::New("late"); }));
    EXPECT_EQ(fallback, pending->GetResult<Kestro::String>(0.0F, static_cast<Kestro::String*>(fallback)));
    // Runs the pending task, which the zero wait above left in the queue, before the queue is
    // disposed.
    queue->ProcessTasks();
    queue->Dispose();
}

TEST(ThreadHelperQueues, TypedDispatchQueuesAFunctionsValueAfterTheAccessCheck)
{
    Trace* trace = Trace::New();
    MainThreadDispatcher* queue = MainThreadDispatcher::New(false);
    // The int return value is boxed into the task's result by BoxingFunction; the string in the
    // next dispatch passes through as a reference.
    ResultTask* number = queue->Dispatch(DelegateRef<std::int32_t()>::New([trace] {
        trace->m_Values.Add(1);
        return 42;
    }));
    ResultTask* text =
        queue->Dispatch(DelegateRef<Kestro::String*()>::New([] { return Kestro::String::New("forty-two"); }));
    EXPECT_EQ(2, queue->get_TaskCount());
    // Unfinished with no time to wait: the fallback at once, and nothing ran.
    EXPECT_EQ(-1, number->GetResultValue<std::int32_t>(0.0F, -1));
    EXPECT_EQ(std::vector<std::int32_t>{}, Values(trace));

    queue->ProcessTasks();
    // This form waits without a limit. On the thread that drains the queue it may only be called
    // once the task has run, or it would wait for itself.
    EXPECT_EQ(42, number->GetResultValue<std::int32_t>());
    EXPECT_EQ(42, number->GetResultValue<std::int32_t>(0.0F, -1));
    EXPECT_TRUE(text->GetResultValue<Kestro::String*>()->Equals("forty-two"));
    struct Case
    {
        const char* name;
        std::function<void()> read;
        Kestro::Class* raised;
    };
    // The calls are wrapped so that each raises inside CatchExceptions. The first three read tasks
    // that succeeded, so a fallback such as the 0 for the text is not returned and the type check
    // is reached. The null function is refused while the task is being built, before anything is
    // queued.
    const Case cases[] = {
        {"a value of another type", [number] { number->GetResultValue<float>(); },
         Kestro::ClassOf<Kestro::InvalidCastException*>()},
        {"a reference as a value", [text] { text->GetResultValue<std::int32_t>(0.0F, 0); },
         Kestro::ClassOf<Kestro::InvalidCastException*>()},
        {"a value as a reference", [number] { number->GetResultValue<ThreadTask*>(); },
         Kestro::ClassOf<Kestro::InvalidCastException*>()},
        {"a null function", [queue] { queue->Dispatch(DelegateRef<std::int32_t()>()); },
         Kestro::ClassOf<Kestro::ArgumentNullException*>()},
    };
    for (const Case& test : cases)
    {
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { test.read(); });
        ASSERT_NE(nullptr, raised) << test.name;
        // Compares the exact class, so a derived exception would not pass.
        EXPECT_EQ(test.raised, raised->GetClass()) << test.name;
    }

    // A refusing queue raises before anything is made or queued.
    auto* refusing = static_cast<RefusingDispatcher*>(Kestro::Object::New(Kestro::ClassOf<RefusingDispatcher*>()));
    // Object::New only creates the object. The queue has to be initialised by hand before its
    // count can be read or it can be disposed.
    refusing->InitDispatcher();
    Kestro::Exception* refused =
        Kestro::CatchExceptions([refusing] { refusing->Dispatch(DelegateRef<std::int32_t()>::New([] { return 1; })); });
    ASSERT_NE(nullptr, refused);
    EXPECT_EQ(Kestro::ClassOf<Kestro::InvalidOperationException*>(), refused->GetClass());
    EXPECT_EQ(0, refusing->get_TaskCount());
    refusing->Dispose();
    queue->Dispose();
}

// The calling thread's dispatcher for a test, disposed at its end.
class ThreadHelperThreads : public ::testing::Test
{
protected:
    // Thread defaults make this the test thread's Current dispatcher. Helper threads made in the
    // tests without a target take it as theirs.
    void SetUp() override { m_Main = MainThreadDispatcher::New(true); }
    // Also frees the thread for the next test: a thread that still has a dispatcher refuses
    // another one with thread defaults, so the next SetUp would raise.
    void TearDown() override { m_Main->Dispose(); }
    MainThreadDispatcher* m_Main = nullptr;
};

TEST_F(ThreadHelperThreads, AHelperThreadRunsOnItsOwnThreadAndHandsWorkBack)
{
    EXPECT_EQ(m_Main, MainThreadDispatcher::get_Current());
    Trace* trace = Trace::New();
    const pthread_t mainThread = pthread_self();
    ActionThread* thread =
        ActionThread::New(DelegateRef<void(ActionThread*)>::New([trace, mainThread](ActionThread* self) {
                              // Adds 0 when the action runs on a thread of its own, which is what
                              // the check of the counter expects.
                              trace->m_MainThreadRuns += pthread_equal(pthread_self(), mainThread) ? 1 : 0;
                              // Work handed back runs on the creating thread, in its next drain; this thread waits.
                              self->DispatchAndWait(DelegateRef<void()>::New([trace, mainThread] {
                                  // A 1 records that this ran on the creating thread. The helper
                                  // is blocked meanwhile, so the two never write the trace
                                  // together and the 1 comes before the helper's 2.
                                  trace->m_Values.Add(pthread_equal(pthread_self(), mainThread) ? 1 : 0);
                              }));
                              trace->m_Values.Add(2);
                          }),
                          true);
    // The test thread has to drain while it waits: a plain wait for the helper's end would leave
    // both blocked, the helper on its dispatched task.
    ASSERT_TRUE(DrainUntil(m_Main, [&] { return !thread->get_IsAlive(); }));
    EXPECT_EQ(0, trace->m_MainThreadRuns);
    EXPECT_EQ((std::vector<std::int32_t>{1, 2}), Values(trace));

    // An enumerator thread: each yielded task runs on the creating thread before it goes on.
    TwoSteps* steps = static_cast<TwoSteps*>(Kestro::Object::New(Kestro::ClassOf<TwoSteps*>()));
    // Set before the thread is made, because that thread starts at once and may call MoveNext
    // straight away.
    steps->m_Trace = trace;
    EnumerableThread* walker =
        EnumerableThread::New(DelegateRef<Kestro::Object*(EnumerableThread*)>::New(
                                  [steps](EnumerableThread*) -> Kestro::Object* { return steps; }),
                              true);
    ASSERT_TRUE(DrainUntil(m_Main, [&] { return !walker->get_IsAlive(); }));
    // The 1 and 2 are left from the first thread; 100 and 101 are the yielded tasks, in step
    // order.
    EXPECT_EQ((std::vector<std::int32_t>{1, 2, 100, 101}), Values(trace));
    thread->Dispose();
    walker->Dispose();
}

TEST_F(ThreadHelperThreads, AHelperThreadWaitsForTypedResultsOfWorkHandedBack)
{
    Trace* trace = Trace::New();
    ActionThread* thread = ActionThread::New(
        DelegateRef<void(ActionThread*)>::New([trace](ActionThread* self) {
            // The typed wait hands back the value itself, 42, and the helper thread adds it to the
            // trace.
            trace->m_Values.Add(self->DispatchAndWait(DelegateRef<std::int32_t()>::New([] { return 6 * 7; })));
            // The time only limits the wait. The test thread is draining, so the 9 arrives and the
            // -1 is not used.
            trace->m_Values.Add(self->DispatchAndWait(DelegateRef<std::int32_t()>::New([] { return 9; }), 20.0F, -1));
        }),
        true);
    ASSERT_TRUE(DrainUntil(m_Main, [&] { return !thread->get_IsAlive(); }));
    EXPECT_EQ((std::vector<std::int32_t>{42, 9}), Values(trace));
    thread->Dispose();

    // Nobody drains within the time: the fallback.
    MainThreadDispatcher* idle = MainThreadDispatcher::New(false);
    ActionThread* waiting = ActionThread::New(
        DelegateRef<void(ActionThread*)>::New([trace](ActionThread* self) {
            trace->m_Values.Add(self->DispatchAndWait(DelegateRef<std::int32_t()>::New([] { return 5; }), 0.0F, -1));
        }),
        false);
    // The thread was made unstarted so that its target can be swapped first; it would otherwise
    // dispatch to the test thread's queue, which is being drained.
    waiting->m_TargetDispatcher = idle;
    waiting->Start();
    ASSERT_TRUE(DrainUntil(m_Main, [&] { return !waiting->get_IsAlive(); }));
    EXPECT_EQ((std::vector<std::int32_t>{42, 9, -1}), Values(trace));
    waiting->Dispose();
    // The function returning 5 is still queued here, as nothing drained this queue; disposing the
    // queue disposes that task without running it.
    idle->Dispose();

    // A thread without a target dispatcher raises instead of dispatching.
    ActionThread* orphan = ActionThread::New(DelegateRef<void(ActionThread*)>::New([](ActionThread*) {}), false);
    orphan->m_TargetDispatcher = nullptr;
    // The target is looked up before a task is made, so the call raises on the calling thread and
    // the orphan need not be started.
    Kestro::Exception* raised =
        Kestro::CatchExceptions([orphan] { orphan->Dispatch(DelegateRef<std::int32_t()>::New([] { return 1; })); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(Kestro::ClassOf<Kestro::NullReferenceException*>(), raised->GetClass());
}

TEST_F(ThreadHelperThreads, ADistributorsWorkersRunItsTasks)
{
    EXPECT_EQ(6, TaskDistributor::DefaultWorkerCount(2));
    // A count of 0 asks for the default of three workers per processor.
    TaskDistributor* idle = TaskDistributor::New(0, false);
    EXPECT_EQ(TaskDistributor::ProcessorCount() * 3, idle->get_WorkerCount());
    idle->Dispose();
    EXPECT_EQ(0, idle->get_WorkerCount());

    TaskDistributor* distributor = TaskDistributor::New(2, true);
    const pthread_t mainThread = pthread_self();
    Kestro::ListRef<ResultTask*> tasks = Kestro::ListRef<ResultTask*>::New();
    for (std::int32_t i = 0; i < 20; ++i)
    {
        tasks.Add(
            distributor->DispatchFunction(DelegateRef<Kestro::Object*()>::New([i, mainThread]() -> Kestro::Object* {
                // Squares are never negative, so a task that ran on the test thread would show up
                // as a mismatch.
                const std::int32_t value = pthread_equal(pthread_self(), mainThread) ? -1 : i * i;
                return Kestro::Box(Kestro::ClassOf<std::int32_t>(), &value);
            })));
    }
    // The test thread is no worker, so it may block on each result, and it need not drain its own
    // queue. Reading through the list keeps the squares in dispatch order, 0 to 361, whichever
    // worker finishes first.
    for (std::int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(i * i, Kestro::UnboxAs<std::int32_t>(tasks.GetAt(i)->get_Result()));

    // A worker may not wait for its own distributor's tasks: it would block itself.
    ResultTask* waiting =
        distributor->DispatchFunction(DelegateRef<Kestro::Object*()>::New([distributor]() -> Kestro::Object* {
            ActionTask* inner = distributor->Dispatch(DelegateRef<void()>::New([] {}));
            // The refusal goes by the distributor the task belongs to, not by free workers: this
            // one has two, yet the wait raises.
            Kestro::Exception* refused = Kestro::CatchExceptions([inner] { inner->Wait(); });
            // The message travels back as the task's result, so the check runs on the test thread.
            return Kestro::String::New(refused != nullptr ? refused->GetMessageUTF8() : "(waited)");
        }));
    EXPECT_EQ("A worker thread of a task distributor may not wait for that distributor's tasks: it would block itself.",
              static_cast<Kestro::String*>(waiting->get_Result())->ToUTF8());
    distributor->Dispose();
}

TEST_F(ThreadHelperThreads, ThreadsWithoutADispatcherAreRefused)
{
    std::string refusal;
    std::thread([&refusal] {
        // A thread made by std::thread is unknown to the runtime and has to be attached before it
        // makes objects. It has no dispatcher, which is the case under test.
        Kestro::ScopedThreadAttach attach(Kestro::GetRootDomain());
        // Caught inside the thread, because an exception leaving a std::thread function terminates
        // the process.
        Kestro::Exception* raised = Kestro::CatchExceptions(
            [] { ActionThread::New(DelegateRef<void(ActionThread*)>::New([](ActionThread*) {}), false); });
        refusal = raised != nullptr ? raised->GetMessageUTF8() : "(made)";
    }).join();
    // Read only after the join, so the string is complete and no longer shared.
    EXPECT_EQ("The calling thread has no dispatcher; create one before making threads or dispatching to it.", refusal);
    // A second dispatcher with thread defaults on the same thread is refused.
    Kestro::Exception* raised = Kestro::CatchExceptions([] { MainThreadDispatcher::New(true); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(Kestro::ClassOf<Kestro::InvalidOperationException*>(), raised->GetClass());
}

// The component: made the way the engine adds a script component, then found by Instance.
class ThreadHelperComponent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Holder = NewTestGameObject("Helper");
        MonoBehaviour* script = static_cast<MonoBehaviour*>(
            Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
        // The class is set before the component is added, so the game object receives a script
        // that already knows its type.
        script->SetScriptClass(Kestro::ClassOf<ThreadHelper*>());
        m_Holder->AddComponentInternal(*script);
        m_Script = script;
    }
    void TearDown() override
    {
        DestroyTestHierarchy(m_Holder);
        // The static outlives the test. Clearing it here also covers a test that stopped at a
        // failed assertion before reaching OnDestroy.
        ThreadHelper::s_Instance = nullptr;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it covers the script
    // component's whole life.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll", "OrvexSlippyMap.dll", MonoTest::kTestImage};
    Orvex::GameObject* m_Holder = nullptr;
    MonoBehaviour* m_Script = nullptr;
};

TEST_F(ThreadHelperComponent, TheHelperDrainsTheMainQueueAndDisposesOnlyThreadsThatRanAndEnded)
{
    ThreadHelper* helper = ThreadHelper::get_Instance();
    ASSERT_EQ(static_cast<Kestro::Object*>(m_Script->GetInstance()), static_cast<Kestro::Object*>(helper));
    // Shows that the helper's set-up bound its dispatcher to this thread, which is why no
    // dispatcher is made by hand here.
    EXPECT_EQ(ThreadHelper::get_Dispatcher(), MainThreadDispatcher::get_Current());
    EXPECT_EQ(TaskDistributor::ProcessorCount() * 3, ThreadHelper::get_TaskDistributor()->get_WorkerCount());

    Trace* trace = Trace::New();
    // Work on a helper thread whose result is published on the main thread.
    ThreadHelper::CreateThreadSimple(DelegateRef<void()>::New([trace] {
                                         const std::int32_t parsed = 7;
                                         // Does not wait, so the helper thread may end, and even
                                         // be disposed, before its number is added.
                                         ThreadHelper::get_Dispatcher()->Dispatch(DelegateRef<void()>::New(
                                             [trace, parsed] { trace->m_Values.Add(parsed); }));
                                     }),
                                     true);
    // A thread made without starting survives the updates until it is started.
    ActionThread* later = ThreadHelper::CreateThreadSimple(
        DelegateRef<void()>::New([trace] {
            ThreadHelper::get_Dispatcher()->Dispatch(DelegateRef<void()>::New([trace] { trace->m_Values.Add(8); }));
        }),
        false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Stops at one thread rather than none, since the unstarted one must stay registered. The same
    // deadline serves all the loops in this test, 20 seconds together.
    while (helper->m_RegisteredThreads.Count() > 1 && std::chrono::steady_clock::now() < deadline)
        helper->Update();
    ASSERT_EQ(1, helper->m_RegisteredThreads.Count());
    EXPECT_EQ(later, helper->m_RegisteredThreads.GetAt(0));
    // The completion it dispatched before it ended runs at the next drain at the latest.
    helper->Update();
    EXPECT_EQ(std::vector<std::int32_t>{7}, Values(trace));

    later->Start();
    while (helper->m_RegisteredThreads.Count() > 0 && std::chrono::steady_clock::now() < deadline)
        helper->Update();
    // One more drain for the same reason as before: the last thread can be gone from the list
    // while its completion still waits.
    helper->Update();
    EXPECT_EQ((std::vector<std::int32_t>{7, 8}), Values(trace));

    // What a helper thread's action raises is logged; the thread ends.
    {
        // In place before the thread is made, which starts at once and may raise immediately.
        LogCapture capture;
        capture.AllowAnyErrors();
        ActionThread* failing = ThreadHelper::CreateThreadSimple(
            DelegateRef<void()>::New([] { Kestro::Raise<Kestro::FormatException>("unreadable reply"); }), true);
        // Waits without calling Update, since the log and not the clean-up is being tested.
        while (failing->get_IsAlive() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        bool logged = false;
        // Looks for the text within each message, so other text around it does not matter.
        for (const LogCapture::Entry& entry : capture.Entries())
            logged |= entry.message.find("unreadable reply") != std::string::npos;
        EXPECT_TRUE(logged);
    }

    helper->OnDestroy();
    EXPECT_EQ(nullptr, helper->m_Dispatcher);
    EXPECT_EQ(nullptr, ThreadHelper::s_Instance);
    // Succeeds only if OnDestroy released the thread's dispatcher, as a second one with thread
    // defaults is refused. The new one is disposed at once to leave the thread free again.
    EXPECT_EQ(nullptr, Kestro::CatchExceptions([] { MainThreadDispatcher::New(true)->Dispose(); }));
}
} // namespace ThreadHelperTests
