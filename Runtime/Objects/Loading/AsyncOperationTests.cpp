/*
 * Tests the life of an operation handle and of the one coroutine that may wait on it. Small
 * concrete operations stand on the abstract base, while a Waiter passed as user data records, in
 * order, which of the callback and the cleanup ran. The racing test drops the two references of
 * each operation from two threads and counts destructions. Operations are made with ORVEX_NEW and
 * let go with Release, since their destructors are protected.
 */
#include "Runtime/Objects/Loading/AsyncOperation.h"

#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Loading/PreloadManagerOperation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

namespace async_operation_tests
{
// Overrides only the pure virtual methods, so priority and scene activation behave as the base
// defines them.
class PlainOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.5f; }
};

// Counts its destructions; each of two releasing threads marks its slot before it releases, and
// the destructor must see both marks.
class RaceOperation : public AsyncOperation
{
public:
    explicit RaceOperation(std::atomic<int>& destroyed) : m_Destroyed(destroyed) {}

    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }

    // Plain bools on purpose: no lock or atomic guards them, so the destructor may read both only
    // because the count's ordering in Release makes the other thread's write visible.
    bool releasedBy[2] = {false, false};

protected:
    ~RaceOperation() override
    {
        // A missing mark leaves the counter one short, which fails the comparison with kRounds at
        // the end of the test.
        if (releasedBy[0] && releasedBy[1])
            m_Destroyed.fetch_add(1);
    }

private:
    std::atomic<int>& m_Destroyed;
};

// Lives on the test's stack and must outlast its registration, because the operation keeps just a
// raw pointer to it.
struct Waiter
{
    std::vector<std::string> calls;
    Object* expectedTarget = nullptr;
    AsyncOperation* operation = nullptr;
};

void Resume(Object* target, void* userData)
{
    Waiter& waiter = *static_cast<Waiter*>(userData);
    // A wrong target is recorded as a different string, so the comparison of the call lists
    // catches it without a separate check.
    waiter.calls.push_back(target == waiter.expectedTarget ? "callback" : "callback with a wrong target");
}

// A coroutine that ends while it is resumed: it clears the waiter itself.
void ResumeAndEnd(Object* target, void* userData)
{
    Resume(target, userData);
    // Clearing here empties the cleanup pointer before InvokeCoroutine reads it again, so this
    // case expects "callback" alone.
    static_cast<Waiter*>(userData)->operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
}

void Cleanup(void* userData)
{
    static_cast<Waiter*>(userData)->calls.push_back("cleanup");
}

Object* ProduceTarget()
{
    return Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault);
}
} // namespace async_operation_tests

TEST(AsyncOperation, BaseHasNoPriorityAndAlwaysAllowsActivation)
{
    using namespace async_operation_tests;
    PlainOperation* operation = ORVEX_NEW(PlainOperation, kMemNewDelete)();
    EXPECT_EQ(1, operation->GetReferenceCount());
    EXPECT_FALSE(operation->HasCoroutineCallback());
    // The base ignores both setters: priority stays 0 after 7 is set, and activation stays allowed
    // after false is set.
    operation->SetPriority(7);
    operation->SetAllowSceneActivation(false);
    EXPECT_EQ(0, operation->GetPriority());
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->Release();
}

TEST(AsyncOperation, WaiterIsResumedOnlyWhileItsTargetLivesAndCleanedUpOnce)
{
    using namespace async_operation_tests;
    enum Action
    {
        kInvoke,
        kInvokeTwice,
        kCleanup,
        kNothingSet
    };
    struct Case
    {
        const char* name;
        AsyncOperation::CoroutineCallback callback;
        bool targetDestroyed;
        Action action;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"live target", &Resume, false, kInvoke, {"callback", "cleanup"}},
        {"destroyed target", &Resume, true, kInvoke, {"cleanup"}},
        {"invoked twice", &Resume, false, kInvokeTwice, {"callback", "cleanup"}},
        {"dropped unfinished", &Resume, false, kCleanup, {"cleanup"}},
        {"coroutine ends while resumed", &ResumeAndEnd, false, kInvoke, {"callback"}},
        {"no waiter", &Resume, false, kNothingSet, {}},
    };
    for (const Case& c : cases)
    {
        PlainOperation* operation = ORVEX_NEW(PlainOperation, kMemNewDelete)();
        Object* target = ProduceTarget();
        Waiter waiter;
        waiter.expectedTarget = target;
        waiter.operation = operation;
        if (c.action != kNothingSet)
        {
            // The operation stores the target's instance ID, not its pointer, which is what lets
            // the next step destroy the target first.
            operation->SetCoroutineCallback(c.callback, target, &waiter, &Cleanup);
            EXPECT_TRUE(operation->HasCoroutineCallback()) << c.name;
        }
        if (c.targetDestroyed)
        {
            DestroySingleObject(target);
            target = nullptr;
        }

        // The kNothingSet case also takes the InvokeCoroutine branch and checks that it returns
        // early without a callback.
        if (c.action == kCleanup)
            operation->CleanupCoroutine();
        else
            operation->InvokeCoroutine();
        if (c.action == kInvokeTwice)
            operation->InvokeCoroutine();
        operation->CleanupCoroutine(); // the waiter is gone: nothing more happens

        EXPECT_EQ(c.expected, waiter.calls) << c.name;
        EXPECT_FALSE(operation->HasCoroutineCallback()) << c.name;
        operation->Release();
        // Only the "destroyed target" case has set this to null; the others still own their target
        // here.
        if (target != nullptr)
            DestroySingleObject(target);
    }
}

TEST(AsyncOperation, LastOfTwoRacingReleasesDestroysExactlyOnce)
{
    using namespace async_operation_tests;
    const int kRounds = 20000;
    std::atomic<int> destroyed(0);
    std::vector<RaceOperation*> operations;
    for (int i = 0; i < kRounds; ++i)
    {
        RaceOperation* operation = ORVEX_NEW(RaceOperation, kMemNewDelete)(destroyed);
        // The count is now 2, so the first release leaves 1 and the second one deletes.
        operation->Retain(); // one reference for each thread
        operations.push_back(operation);
    }

    // Both threads meet before every round, so that the two releases of an operation overlap.
    std::barrier meet(2);
    auto releaseAll = [&](int slot) {
        for (RaceOperation* operation : operations)
        {
            meet.arrive_and_wait();
            // The mark must come before Release: afterwards the other thread may already have
            // deleted the operation.
            operation->releasedBy[slot] = true;
            operation->Release();
        }
    };
    std::thread loadingSide(releaseAll, 1);
    releaseAll(0);
    // After the join both threads have given up their references, so the counter is final when it
    // is compared.
    loadingSide.join();

    EXPECT_EQ(kRounds, destroyed.load());
}

TEST(PreloadManagerOperation, StartsQueuedWithNoPriorityNoProgressAndDefaultSteps)
{
    class MinimalOperation : public PreloadManagerOperation
    {
    public:
        void Perform() override {}
    };
    MinimalOperation* operation = ORVEX_NEW(MinimalOperation, kMemNewDelete)();
    EXPECT_EQ(PreloadManagerOperation::kStateQueued, operation->GetState());
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(0.0f, operation->GetProgress());
    EXPECT_EQ(0, operation->GetPriority());
    // Unlike the plain base, this class stores the priority it is given.
    operation->SetPriority(3);
    EXPECT_EQ(3, operation->GetPriority());
    // With no override the integration step reports that it is finished at once, even with a time
    // budget of 0.
    EXPECT_TRUE(operation->IntegrateTimeSliced(0));
    EXPECT_FALSE(operation->MustCompleteNextFrame());
    EXPECT_TRUE(operation->CanLoadingThreadContinue());
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    operation->Release();
}
