/*
 * Drives the preload manager with scripted operations and checks picking order, integration order,
 * budgets, stopping and thread attachment. Each fake operation writes its steps to a log shared by
 * both threads, and a pair of semaphores lets a test hold the loading thread inside Perform while
 * it arranges the next situation. Tests wait for `started` to know that an operation has been
 * picked, then open `gate` directly or let the first time-sliced step open it. Because the thread
 * starts only in an integration step, a test can still adjust operations after queuing them, up to
 * its first frame.
 */
#include "Runtime/Objects/Loading/PreloadManager.h"

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Loading/IScriptingThreadBridge.h"
#include "Runtime/Objects/Loading/PreloadManagerOperation.h"
#include "Runtime/Objects/Testing/LoadingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

namespace preload_manager_tests
{
// Calls from both threads, in order.
class CallLog
{
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.push_back(entry);
    }
    std::vector<std::string> Entries()
    {
        // The copy is made under the lock, so the caller can walk it while the loading thread
        // keeps adding.
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }
    // The entries that start with the prefix, without it.
    std::vector<std::string> With(const std::string& prefix)
    {
        // With the prefix "perform ", the entry "perform A" gives "A" and "integrate A" is left
        // out. Log order is kept, so the result compares directly with an expected sequence.
        std::vector<std::string> found;
        for (const std::string& entry : Entries())
            if (entry.compare(0, prefix.size(), prefix) == 0)
                found.push_back(entry.substr(prefix.size()));
        return found;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Entries;
};

std::string CurrentThreadName()
{
    // The zeroed buffer is a terminated, empty string before the call fills it.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// The defaults describe an operation that holds nothing up, so a test names just the fields that
// differ. Designated initialisers have to follow the declaration order here.
struct Settings
{
    int priority = 0;
    bool allowActivation = true;
    bool mustCompleteNextFrame = false;
    bool canLoadingThreadContinue = true;
};

// Records its steps as "perform X", "integrate X" and so on. Perform signals `started` and, with a
// gate, waits for it; the gate may also be opened by the main thread's first time-sliced step
// after ArmGateOnIntegration.
class FakeOperation : public PreloadManagerOperation
{
public:
    // The log is kept by reference and must outlive the operation. The priority is set before the
    // operation can be queued, so the first pick already sees it.
    FakeOperation(const char* name, CallLog& log, const Settings& settings = Settings())
        : m_Name(name), m_Log(log), m_AllowActivation(settings.allowActivation),
          m_MustCompleteNextFrame(settings.mustCompleteNextFrame),
          m_CanLoadingThreadContinue(settings.canLoadingThreadContinue)
    {
        SetPriority(settings.priority);
    }

    void Perform() override
    {
        m_Log.Add("perform " + m_Name);
        m_Log.Add("thread " + CurrentThreadName());
        // Signalled before the gate wait: a test that has seen `started` knows the operation is
        // picked and, if gated, held in here until the gate opens.
        started.Signal();
        if (m_Gated)
            gate.WaitForSignal();
        SetProgress(1.0f);
    }
    bool IntegrateTimeSliced(int budgetMilliseconds) override
    {
        // Touched by the main thread alone, so no lock is needed even when this runs while Perform
        // is still under way.
        budgets.push_back(budgetMilliseconds);
        if (m_GateOpensOnIntegration)
        {
            // Disarmed before signalling, so repeated slices add no further signals to the gate.
            m_GateOpensOnIntegration = false;
            gate.Signal();
        }
        return true;
    }
    void IntegrateMainThread() override
    {
        m_Log.Add("integrate " + m_Name);
        // Samples the priority during the integration itself, which is the one moment a test can
        // see the raised value of a blocking wait.
        if (priorityWatch != nullptr)
            m_Log.Add("priority " + std::to_string(priorityWatch->GetLoadingThreadPriority()));
    }
    bool GetAllowSceneActivation() const override { return m_AllowActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowActivation = allow; }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    bool CanLoadingThreadContinue() override { return m_CanLoadingThreadContinue; }

    // Has to be called before the loading thread can reach Perform: before the first frame, or
    // before queuing when the thread already runs.
    void Gate() { m_Gated = true; }
    void ArmGateOnIntegration() { m_GateOpensOnIntegration = true; }

    Semaphore started;
    Semaphore gate;
    std::vector<int> budgets;
    const PreloadManager* priorityWatch = nullptr;

private:
    std::string m_Name;
    CallLog& m_Log;
    bool m_AllowActivation;
    const bool m_MustCompleteNextFrame;
    const bool m_CanLoadingThreadContinue;
    bool m_Gated = false;
    bool m_GateOpensOnIntegration = false;
};

// A waiting coroutine's record.
struct Waiter
{
    // Resuming and cleaning up are counted apart, because a dropped operation must show the second
    // without the first.
    int resumed = 0;
    int cleanedUp = 0;
};

void ResumeWaiter(Object*, void* userData)
{
    ++static_cast<Waiter*>(userData)->resumed;
}

void CleanUpWaiter(void* userData)
{
    ++static_cast<Waiter*>(userData)->cleanedUp;
}

// Operations created with the creator's reference, released when the fixture ends.
class PreloadManagerTest : public ::testing::Test
{
protected:
    // Gives up the creator's references first. The members then go in reverse order: the manager
    // stops and drops what it still holds while the log, declared before it, is still there for
    // the operations to write to.
    ~PreloadManagerTest() override
    {
        for (FakeOperation* operation : m_Operations)
            operation->Release();
    }

    FakeOperation* Make(const char* name, const Settings& settings = Settings())
    {
        FakeOperation* operation = ORVEX_NEW(FakeOperation, kMemNewDelete)(name, log, settings);
        m_Operations.push_back(operation);
        return operation;
    }

    FakeOperation* Queue(const char* name, const Settings& settings = Settings())
    {
        // Afterwards the operation has two references, the creator's and the queue's, so a test
        // can still inspect it once the manager has let go.
        FakeOperation* operation = Make(name, settings);
        manager.AddToQueue(operation);
        return operation;
    }

    // Frames until nothing is left; only for operations that need nothing else to finish.
    void RunFramesUntilIdle()
    {
        while (manager.IsLoading())
            manager.UpdatePreloading();
    }

    CallLog log;
    PreloadManager manager;

private:
    std::vector<FakeOperation*> m_Operations;
};

// Installs itself for its own lifetime. The loading thread keeps the bridge pointer until it
// detaches, so the thread must have ended before this object goes.
struct FakeScriptingThreadBridge : IScriptingThreadBridge
{
    FakeScriptingThreadBridge() { SetIScriptingThreadBridge(this); }
    ~FakeScriptingThreadBridge() { SetIScriptingThreadBridge(nullptr); }

    ScriptingDomainPtr ScriptingGetRootDomain() override { return domain; }
    void ScriptingThreadAttach(ScriptingDomainPtr attachedTo) override
    {
        // Compares with the handle given out earlier, so the log shows whether the right domain
        // came through and on which thread the call ran.
        calls.Add(std::string("attach ") + (attachedTo == domain ? "root " : "other ") + CurrentThreadName());
    }
    ScriptingThreadPtr ScriptingGetCurrentThread() override { return thread; }
    void ScriptingThreadDetach(ScriptingThreadPtr detached) override
    {
        calls.Add(std::string("detach ") + (detached == thread ? "own " : "other ") + CurrentThreadName());
    }

    // Made-up addresses that are compared but not dereferenced. The domain must not be null, as
    // the loading thread attaches only with a non-null one.
    ScriptingDomainPtr domain = reinterpret_cast<ScriptingDomainPtr>(0x1000);
    ScriptingThreadPtr thread = reinterpret_cast<ScriptingThreadPtr>(0x2000);
    CallLog calls;
};

// Atomic because the loading thread increments it while the test's thread resets and reads it.
std::atomic<int> s_LoadingThreadWakes(0);
void CountLoadingThreadWake()
{
    s_LoadingThreadWakes.fetch_add(1);
}
} // namespace preload_manager_tests

using preload_manager_tests::PreloadManagerTest;

TEST(PreloadManager, BudgetFollowsTheLoadingThreadPriority)
{
    using namespace preload_manager_tests;
    EXPECT_EQ(kBelowNormalPriority, PreloadManager().GetLoadingThreadPriority());
    // The rows cover the five table entries and one value beyond each end: -1 and 5 both fall back
    // to 4.
    const struct
    {
        int priority;
        int budget;
    } rows[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {-1, 4}, {5, 4}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.budget, PreloadManager::GetIntegrationBudgetForPriority(row.priority)) << row.priority;

        // The first step of a frame gets the whole budget.
        CallLog log;
        PreloadManager manager;
        manager.SetLoadingThreadPriority(row.priority);
        FakeOperation* operation = ORVEX_NEW(FakeOperation, kMemNewDelete)("A", log);
        manager.AddToQueue(operation);
        manager.UpdatePreloading(); // starts the thread
        // Once Perform has begun the operation is in the in-progress list, so if the first frame
        // came too early to give it a slice, the next one does.
        operation->started.WaitForSignal();
        manager.UpdatePreloading();
        ASSERT_FALSE(operation->budgets.empty()) << row.priority;
        // All recorded budgets must be the full one: a slice that completes nothing ends the
        // frame, and after a completed one no other operation is listed to receive a reduced
        // budget.
        for (int budget : operation->budgets)
            EXPECT_EQ(row.budget, budget) << row.priority;
        manager.Stop();
        operation->Release();
    }
}

TEST_F(PreloadManagerTest, PicksTheHighestPriorityFirstAndIntegratesInPickingOrder)
{
    using namespace preload_manager_tests;
    FakeOperation* first = Queue("A");
    // Gating after queuing works here because the thread doesn't exist until the frame below.
    first->Gate();
    manager.UpdatePreloading();
    first->started.WaitForSignal();

    // Queued while the thread is held in A's Perform.
    Queue("B", {.priority = 0});
    Queue("C", {.priority = 2});
    Queue("D", {.priority = 2});
    Queue("E", {.priority = 1});
    Queue("F", {.priority = 0});
    // Opened after all five are queued, so the next pick chooses among them: C and D at 2 in queue
    // order, then E at 1, then B and F at 0.
    first->gate.Signal();
    manager.WaitForAllAsyncOperationsToComplete();

    const std::vector<std::string> picked = {"A", "C", "D", "E", "B", "F"};
    EXPECT_EQ(picked, log.With("perform "));
    EXPECT_EQ(picked, log.With("integrate "));
    // One entry for each of the six operations, showing that Perform ran on the named loading
    // thread throughout.
    EXPECT_EQ(std::vector<std::string>(6, "OrvexPreload"), log.With("thread "));
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_TRUE(first->IsDone());
    EXPECT_EQ(1.0f, first->GetProgress());
}

TEST(PreloadManager, HeldBackActivationBlocksLaterOperationsUntilReleased)
{
    using namespace preload_manager_tests;
    enum Release
    {
        kAllowActivation,
        kBlockingWait,
        kStop
    };
    // The same blocked situation is built anew for each way out of it: permission given, a forced
    // wait, and a stop.
    for (Release release : {kAllowActivation, kBlockingWait, kStop})
    {
        CallLog log;
        PreloadManager manager;
        auto make = [&](const char* name, const Settings& settings) {
            FakeOperation* operation = ORVEX_NEW(FakeOperation, kMemNewDelete)(name, log, settings);
            manager.AddToQueue(operation);
            return operation;
        };
        // With equal priorities the scene is picked first, so it stands at the front of the
        // in-progress list and the other two wait behind it.
        FakeOperation* scene = make("scene", {.allowActivation = false});
        FakeOperation* later = make("later", {});
        FakeOperation* last = make("last", {});
        manager.UpdatePreloading();
        // Once the last one runs, the two before it are performed.
        last->started.WaitForSignal();

        // Each frame gives the scene a slice and then ends, because its activation isn't allowed.
        // The two ready operations behind it are not reached, however many frames pass.
        for (int frame = 0; frame < 3; ++frame)
            manager.UpdatePreloading();
        EXPECT_TRUE(log.With("integrate ").empty()) << release;
        EXPECT_EQ(PreloadManagerOperation::kStatePerformed, scene->GetState()) << release;
        EXPECT_EQ(PreloadManagerOperation::kStatePerformed, later->GetState()) << release;
        // Holding back activation delays the last step alone; the time-sliced work has still been
        // offered to the scene.
        EXPECT_FALSE(scene->budgets.empty()) << release;

        if (release == kAllowActivation)
        {
            scene->SetAllowSceneActivation(true);
            while (manager.IsLoading())
                manager.UpdatePreloading();
        }
        else if (release == kBlockingWait)
            manager.WaitForAllAsyncOperationsToComplete();
        else
            manager.Stop();

        // Whichever way the block ended, the order is the picking order and nothing was skipped.
        EXPECT_EQ(std::vector<std::string>({"scene", "later", "last"}), log.With("integrate ")) << release;
        for (FakeOperation* operation : {scene, later, last})
        {
            EXPECT_TRUE(operation->IsDone()) << release;
            operation->Release();
        }
    }
}

TEST_F(PreloadManagerTest, OperationThatMustCompleteNextFrameMakesTheFrameIntegrateEverything)
{
    using namespace preload_manager_tests;
    // One holds the thread until integrated, one holds back its activation.
    FakeOperation* lockStep = Queue("lock step", {.canLoadingThreadContinue = false});
    FakeOperation* heldBack = Queue("held back", {.allowActivation = false});
    // Queued last with an equal priority, yet noticed at once: the frame asks queued operations
    // too, before any thread has started.
    FakeOperation* urgent = Queue("urgent", {.mustCompleteNextFrame = true});
    for (FakeOperation* operation : {lockStep, heldBack, urgent})
        operation->priorityWatch = &manager;

    // One call has to do it all: start the thread, release it from the first operation, force the
    // held-back one and finish the urgent one.
    manager.UpdatePreloading();

    EXPECT_FALSE(manager.IsLoading());
    for (FakeOperation* operation : {lockStep, heldBack, urgent})
        EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(std::vector<std::string>({"lock step", "held back", "urgent"}), log.With("integrate "));
    // High while the main thread blocks, below normal again afterwards.
    EXPECT_EQ(std::vector<std::string>(3, std::to_string(kHighPriority)), log.With("priority "));
    EXPECT_EQ(kBelowNormalPriority, manager.GetLoadingThreadPriority());
    // A blocking frame leaves the thread alive, waiting for further work; ending it is left to
    // Stop.
    EXPECT_TRUE(manager.IsLoadingThreadRunning());
}

TEST_F(PreloadManagerTest, StopIntegratesWhatThreadPickedAndDropsWhatIsStillQueued)
{
    using namespace preload_manager_tests;
    Object* target = Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault);
    // The thread is held in the first Perform until the stop's first integration step.
    FakeOperation* picked = Queue("picked");
    picked->Gate();
    manager.UpdatePreloading();
    picked->started.WaitForSignal();
    // The priority of 5 would make the second one the next pick, which shows that a stop drops
    // queued operations whatever their priority.
    FakeOperation* queued[] = {Queue("queued 1"), Queue("queued 2", {.priority = 5})};

    Waiter pickedWaiter;
    Waiter queuedWaiters[2];
    // The waiters live on the stack. Both kinds of operation are through with them when Stop
    // returns, before they go out of scope.
    picked->SetCoroutineCallback(&ResumeWaiter, target, &pickedWaiter, &CleanUpWaiter);
    for (int i = 0; i < 2; ++i)
        queued[i]->SetCoroutineCallback(&ResumeWaiter, target, &queuedWaiters[i], &CleanUpWaiter);
    // Makes Stop itself open the gate. Its first step comes after the quit request, so when
    // Perform returns the thread meets the request before it can pick another operation. Without
    // this the thread would stay in Perform and Stop would keep looping.
    picked->ArmGateOnIntegration();
    manager.Stop();

    EXPECT_FALSE(manager.IsLoadingThreadRunning());
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_EQ(std::vector<std::string>({"picked"}), log.With("perform "));
    EXPECT_TRUE(picked->IsDone());
    // A completed operation both resumes its waiter and cleans it up, once each.
    EXPECT_EQ(1, pickedWaiter.resumed);
    EXPECT_EQ(1, pickedWaiter.cleanedUp);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(PreloadManagerOperation::kStateQueued, queued[i]->GetState());
        EXPECT_EQ(0, queuedWaiters[i].resumed);
        EXPECT_EQ(1, queuedWaiters[i].cleanedUp);
        EXPECT_FALSE(queued[i]->HasCoroutineCallback());
        EXPECT_EQ(1, queued[i]->GetReferenceCount()); // only the creator's is left
    }
    DestroySingleObject(target);
}

TEST_F(PreloadManagerTest, NoThreadStartsWhileNothingIsQueued)
{
    using namespace preload_manager_tests;
    manager.UpdatePreloading();
    // Returns at once, because both lists are empty and the loop body is never entered.
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_FALSE(manager.IsLoadingThreadRunning());

    // Queued and stopped before any frame: dropped without a thread ever starting.
    FakeOperation* operation = Queue("never");
    // With no thread running and nothing in progress, the stop's loop ends on its first check,
    // without a step that could integrate anything.
    manager.Stop();
    EXPECT_FALSE(manager.IsLoadingThreadRunning());
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_EQ(PreloadManagerOperation::kStateQueued, operation->GetState());
    // An empty log proves that neither Perform nor an integration ran for the dropped operation.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PreloadManagerTest, LoadingThreadAttachesToTheScriptRuntimeAndStepsPumpTheNeighbours)
{
    using namespace preload_manager_tests;
    // The bridge must be in place before the first step with queued work, since the domain is
    // taken when the thread is started.
    FakeScriptingThreadBridge scripting;
    FakeGraphicsDeviceLayer graphics;
    FakeProceduralMaterials proceduralMaterials;
    // The counter is static, so a repeated run in the same process would otherwise begin with the
    // old count.
    s_LoadingThreadWakes.store(0);
    GetGlobalCallbacks().preloadThreadDidWait.Register(&CountLoadingThreadWake);

    Queue("A");
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_GT(graphics.uploadSlices, 0);
    EXPECT_GT(proceduralMaterials.updates, 0);
    // The steps of a blocking wait are forced but not stopping, and the neighbours are told the
    // difference.
    EXPECT_EQ(0, proceduralMaterials.stoppingUpdates);

    // With an operation still being performed, the stop has to step.
    FakeOperation* performing = Make("B");
    performing->Gate();
    manager.AddToQueue(performing);
    // No frame is needed to get here, as queuing alone wakes a thread that already runs.
    performing->started.WaitForSignal();
    performing->ArmGateOnIntegration();
    manager.Stop();
    // The thread has ended by now, so the callback can't be running while it is taken out.
    GetGlobalCallbacks().preloadThreadDidWait.Unregister(&CountLoadingThreadWake);

    EXPECT_TRUE(performing->IsDone());
    EXPECT_GT(proceduralMaterials.stoppingUpdates, 0);
    // Exactly one pair for two operations: the thread attaches when it starts and detaches when it
    // leaves, not around each piece of work.
    EXPECT_EQ(std::vector<std::string>({"attach root OrvexPreload", "detach own OrvexPreload"}),
              scripting.calls.Entries());
    // Once per operation and once for the stop.
    EXPECT_EQ(3, s_LoadingThreadWakes.load());
}

TEST(PreloadManager, ProcessManagerIsMadeOnFirstUseAndForgottenWhenReleased)
{
    // Clears a manager left by earlier code in the process, so that the stop below really meets
    // the empty case.
    ReleasePreloadManager();
    StopPreloadManager(); // none exists: nothing to do
    PreloadManager& manager = GetPreloadManager();
    // The second call must return the same object, not make another one.
    EXPECT_EQ(&manager, &GetPreloadManager());
    EXPECT_FALSE(manager.IsLoading());
    // Nothing was queued, so this destroys a manager whose thread never started.
    ReleasePreloadManager();
}
