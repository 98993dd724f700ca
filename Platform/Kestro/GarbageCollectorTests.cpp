#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/GCHandle.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/Heap.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"
#include "Platform/Kestro/Thread.h"
#include "Runtime/Core/Kernel/Sanitizers.h"
#include "Tools/TestSupport/CapturedProgramRun.h"
#include "Tools/TestSupport/LogCapture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace GarbageCollectorTests
{
// Set in a forked child, whose leak check would count as lost what the parent's threads (which
// the child does not have) hold.
volatile int s_InForkedChild = 0;
} // namespace GarbageCollectorTests

#if defined(ORVEX_ADDRESS_SANITIZED)
extern "C" int __lsan_is_turned_off()
{
    return GarbageCollectorTests::s_InForkedChild;
}
#endif

namespace GarbageCollectorTests
{
using Kestro::ClassOf;

struct Cell : Kestro::Object
{
    Cell* m_Next;
    std::int64_t m_Value;
};

std::mutex s_FinalizedMutex;
std::condition_variable s_FinalizedChanged;
int s_Finalized = 0;
bool s_FinalizedOnOtherThread = true;
std::thread::id s_TestThread;

struct Tracked : Kestro::Object
{
    void Finalize()
    {
        std::lock_guard<std::mutex> lock(s_FinalizedMutex);
        ++s_Finalized;
        s_FinalizedOnOtherThread = s_FinalizedOnOtherThread && std::this_thread::get_id() != s_TestThread;
        s_FinalizedChanged.notify_all();
    }
};

// A finalizer that takes a while, and says when it has begun and when it returns.
std::mutex s_SlowMutex;
std::condition_variable s_SlowBegun;
bool s_SlowHasBegun = false;

struct SlowToFinalize : Kestro::Object
{
    void Finalize()
    {
        {
            std::lock_guard<std::mutex> lock(s_SlowMutex);
            if (s_SlowHasBegun)
                return;
            s_SlowHasBegun = true;
            s_SlowBegun.notify_all();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Reads the runtime's classes, as every finalizer's call does.
        std::fprintf(stderr, "the finalizer of %s returned\n", GetClass()->GetFullName().c_str());
        std::fflush(stderr);
    }
};

KESTRO_CLASS(Cell, Kestro::Object, KestroTest::kTestImage, "GC", "Cell")
{
    c.Field("m_Next", &Cell::m_Next);
    c.Field("m_Value", &Cell::m_Value);
}
KESTRO_CLASS(Tracked, Kestro::Object, KestroTest::kTestImage, "GC", "Tracked")
{
    c.Finalizer<&Tracked::Finalize>();
}
KESTRO_CLASS(SlowToFinalize, Kestro::Object, KestroTest::kTestImage, "GC", "SlowToFinalize")
{
    c.Finalizer<&SlowToFinalize::Finalize>();
}

Cell* NewCell(std::int64_t value, Cell* next = nullptr)
{
    auto* cell = static_cast<Cell*>(Kestro::Object::New(ClassOf<Cell>()));
    cell->m_Value = value;
    cell->m_Next = next;
    return cell;
}

// Runs the work on a thread of its own that is attached for the duration. Objects it makes and
// leaves only in handles are then referenced by no stack or register of a live thread.
void OnAttachedThread(const std::function<void()>& work)
{
    std::thread thread([&] {
        Kestro::ScopedThreadAttach attach(Kestro::GetRootDomain());
        work();
    });
    thread.join();
}

// Makes garbage so that collected memory is reused.
void Churn()
{
    for (int i = 0; i < 2000; ++i)
        NewCell(-1);
}

class GarbageCollectorTest : public KestroTest::RuntimeTest
{};

TEST_F(GarbageCollectorTest, AnObjectHeldByALocalSurvivesCollections)
{
    Cell* chain = NewCell(1, NewCell(2, NewCell(3)));
    Kestro::GCHandle weak = Kestro::GCHandleNew(chain->m_Next->m_Next, Kestro::kGCHandleWeak);
    for (int i = 0; i < 3; ++i)
    {
        Kestro::GCCollect();
        Churn();
    }
    EXPECT_EQ(chain->m_Next->m_Next, Kestro::GCHandleGetTarget(weak));
    EXPECT_EQ(1, chain->m_Value);
    EXPECT_EQ(2, chain->m_Next->m_Value);
    EXPECT_EQ(3, chain->m_Next->m_Next->m_Value);
    Kestro::GCHandleFree(weak);
}

// The collector is conservative: a stale stack or register word that looks like a pointer may keep
// any one object alive, so no single unreachable object can be required to go. What it does
// guarantee is asserted exactly (a strong handle keeps its object and all it refers to; a weak
// handle answers its own object or null); that weak handles let go is asserted over many objects.
TEST_F(GarbageCollectorTest, HandlesKeepOrReleaseTheirObjects)
{
    constexpr int kPairs = 64;
    std::vector<Kestro::GCHandle> strong(kPairs), weakToHeld(kPairs), weakToDropped(kPairs);
    OnAttachedThread([&] {
        for (int i = 0; i < kPairs; ++i)
        {
            Cell* held = NewCell(i, NewCell(1000 + i));
            strong[i] = Kestro::GCHandleNew(held, Kestro::kGCHandleStrong);
            weakToHeld[i] = Kestro::GCHandleNew(held->m_Next, Kestro::kGCHandleWeak);
            weakToDropped[i] = Kestro::GCHandleNew(NewCell(2000 + i), Kestro::kGCHandleWeak);
        }
    });
    Kestro::GCCollect();

    // Looked at from another thread, so that no pointer to the pairs stays on this thread's stack.
    int droppedCollected = 0;
    OnAttachedThread([&] {
        for (int i = 0; i < kPairs; ++i)
        {
            // The strong handle keeps its object and everything it refers to.
            auto* held = static_cast<Cell*>(Kestro::GCHandleGetTarget(strong[i]));
            ASSERT_NE(nullptr, held);
            EXPECT_EQ(i, held->m_Value);
            EXPECT_EQ(held->m_Next, Kestro::GCHandleGetTarget(weakToHeld[i]));
            auto* dropped = static_cast<Cell*>(Kestro::GCHandleGetTarget(weakToDropped[i]));
            if (dropped == nullptr)
                ++droppedCollected;
            else
                EXPECT_EQ(2000 + i, dropped->m_Value);
        }
        EXPECT_EQ(Kestro::kGCHandleStrong, Kestro::GCHandleGetKind(strong[0]));
        EXPECT_EQ(Kestro::kGCHandleWeak, Kestro::GCHandleGetKind(weakToHeld[0]));
    });
    // Objects reachable from nothing are collected and their weak handles answer null.
    EXPECT_GE(droppedCollected, kPairs / 2);

    // Once the strong handles are freed, nothing holds the pairs any more.
    for (Kestro::GCHandle handle : strong)
        Kestro::GCHandleFree(handle);
    Kestro::GCCollect();
    int heldCollected = 0;
    OnAttachedThread([&] {
        for (int i = 0; i < kPairs; ++i)
        {
            auto* next = static_cast<Cell*>(Kestro::GCHandleGetTarget(weakToHeld[i]));
            if (next == nullptr)
                ++heldCollected;
            else
                EXPECT_EQ(1000 + i, next->m_Value);
        }
    });
    EXPECT_GE(heldCollected, kPairs / 2);
    for (int i = 0; i < kPairs; ++i)
    {
        Kestro::GCHandleFree(weakToHeld[i]);
        Kestro::GCHandleFree(weakToDropped[i]);
    }
    EXPECT_EQ(nullptr, Kestro::GCHandleGetTarget(0));
}

TEST_F(GarbageCollectorTest, HandleSlotsAreReusedAndNullObjectsAllowed)
{
    Kestro::GCHandle first = Kestro::GCHandleNew(nullptr, Kestro::kGCHandleStrong);
    EXPECT_NE(0u, first);
    EXPECT_EQ(nullptr, Kestro::GCHandleGetTarget(first));
    Kestro::GCHandleFree(first);
    Kestro::GCHandle second = Kestro::GCHandleNew(NewCell(5), Kestro::kGCHandleStrong);
    EXPECT_EQ(first, second);
    EXPECT_EQ(5, static_cast<Cell*>(Kestro::GCHandleGetTarget(second))->m_Value);
    Kestro::GCHandleFree(second);
}

TEST_F(GarbageCollectorTest, FinalizersRunOnTheFinalizerThread)
{
    s_TestThread = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(s_FinalizedMutex);
        s_Finalized = 0;
        s_FinalizedOnOtherThread = true;
    }
    constexpr int kCount = 10;
    OnAttachedThread([] {
        for (int i = 0; i < kCount; ++i)
            Kestro::Object::New(ClassOf<Tracked>());
    });
    Kestro::GCCollect();
    // The collector is conservative: a stray word that looks like a pointer may keep one of the
    // objects alive, so the test waits for most of them.
    constexpr int kExpected = kCount - 2;
    std::unique_lock<std::mutex> lock(s_FinalizedMutex);
    s_FinalizedChanged.wait_for(lock, std::chrono::seconds(10), [] { return s_Finalized >= kExpected; });
    EXPECT_GE(s_Finalized, kExpected);
    EXPECT_LE(s_Finalized, kCount);
    EXPECT_TRUE(s_FinalizedOnOtherThread);
}

// The finalizer thread's registration with the collector allocates its record in the heap: it is
// done by the time the start returns, so a caller counting its own allocations from then on (a
// test of an allocation-free path, say) counts none of the thread's.
TEST_F(GarbageCollectorTest, TheFinalizerThreadIsRegisteredWhenItsStartReturns)
{
    for (int start = 0; start < 3; ++start)
    {
        Kestro::Heap::StopFinalizerThread();
        Kestro::GCRunPendingFinalizers();
        Kestro::Heap::StartFinalizerThread();
        const std::uint64_t started = Kestro::GCGetTotalAllocatedBytes();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(started, Kestro::GCGetTotalAllocatedBytes()) << "start " << start;
    }
}

// Exits the process while a finalizer is running, the runtime not shut down.
void ExitDuringAFinalizer()
{
    OnAttachedThread([] {
        for (int i = 0; i < 4; ++i)
            Kestro::Object::New(ClassOf<SlowToFinalize>());
    });
    Kestro::GCCollect();
    std::unique_lock<std::mutex> lock(s_SlowMutex);
    if (!s_SlowBegun.wait_for(lock, std::chrono::seconds(10), [] { return s_SlowHasBegun; }))
    {
        std::fprintf(stderr, "no finalizer ran\n");
        std::_Exit(3);
    }
    lock.unlock();
    std::exit(0);
}

// The process's statics (the runtime's images and classes among them) are destroyed only once the
// finalizer that is running has returned.
TEST_F(GarbageCollectorTest, AnExitingProcessWaitsForTheFinalizerThatIsRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitDuringAFinalizer(), ::testing::ExitedWithCode(0), "the finalizer of GC.SlowToFinalize returned");
}

// A child forked from a process with a finalizer thread has none: its exit does not wait for one
// (and so does not give up waiting, which it would say).
TEST_F(GarbageCollectorTest, AForkedChildExitsWithoutWaitingForTheParentsFinalizerThread)
{
#if defined(ORVEX_THREAD_SANITIZED)
    GTEST_SKIP() << "ThreadSanitizer does not follow the locks of the threads a forked child lacks";
#endif
    const CapturedRun child = RunCapturedChild(
        [] {
            s_InForkedChild = 1;
            std::exit(0);
        },
        20);
    EXPECT_FALSE(child.stalled) << "the child did not exit";
    EXPECT_TRUE(child.exited && child.status == 0) << "status " << child.status << "; said: " << child.output;
    EXPECT_EQ(std::string::npos, child.output.find("finalizer")) << child.output;
}

TEST_F(GarbageCollectorTest, ThreadsAttachOnceAndDetachThemselves)
{
    Kestro::Thread* main = Kestro::ThreadCurrent();
    ASSERT_NE(nullptr, main); // the thread that started the runtime
    EXPECT_EQ(Kestro::GetRootDomain(), main->GetDomain());
    EXPECT_EQ(main, Kestro::ThreadAttach(Kestro::GetRootDomain()));

    std::thread thread([] {
        EXPECT_EQ(nullptr, Kestro::ThreadCurrent());
        Kestro::Thread* attached = Kestro::ThreadAttach(Kestro::GetRootDomain());
        ASSERT_NE(nullptr, attached);
        EXPECT_EQ(attached, Kestro::ThreadCurrent());
        EXPECT_EQ(attached, Kestro::ThreadAttach(Kestro::GetRootDomain()));
        EXPECT_EQ(pthread_self(), attached->GetId());
        Kestro::ThreadDetach(attached);
        EXPECT_EQ(nullptr, Kestro::ThreadCurrent());
    });
    thread.join();
    EXPECT_EQ(main, Kestro::ThreadCurrent());
}

TEST_F(GarbageCollectorTest, ThreadsAllocateWhileCollectionsRun)
{
    constexpr int kThreads = 3;
    constexpr int kLength = 200;
    std::atomic<bool> stop{false};
    std::vector<Kestro::GCHandle> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            Kestro::ScopedThreadAttach attach(Kestro::GetRootDomain());
            Cell* chain = nullptr;
            for (int rounds = 0; !stop.load() || rounds < 2; ++rounds)
            {
                chain = nullptr;
                for (int i = 0; i < kLength; ++i)
                    chain = NewCell(i, chain);
            }
            results[t] = Kestro::GCHandleNew(chain, Kestro::kGCHandleStrong);
        });
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end)
        Kestro::GCCollect();
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    Kestro::GCCollect();
    for (Kestro::GCHandle handle : results)
    {
        int expected = kLength - 1;
        for (auto* cell = static_cast<Cell*>(Kestro::GCHandleGetTarget(handle)); cell; cell = cell->m_Next)
            EXPECT_EQ(expected--, cell->m_Value);
        EXPECT_EQ(-1, expected);
        Kestro::GCHandleFree(handle);
    }
}
TEST_F(GarbageCollectorTest, AThreadThatEndsAttachedIsDetachedWithIt)
{
    // Threads that attach and end without detaching, as a script worker that forgets to.
    for (int i = 0; i < 4; ++i)
    {
        std::thread thread([i] {
            ASSERT_NE(nullptr, Kestro::ThreadAttach(Kestro::GetRootDomain()));
            NewCell(i);
        });
        thread.join();
    }
    // The collector no longer knows the ended threads: collections neither wait for them nor stop.
    for (int i = 0; i < 3; ++i)
    {
        Kestro::GCCollect();
        Churn();
    }
    EXPECT_NE(nullptr, Kestro::ThreadCurrent());
}

// A pointer into the middle of a large array, kept in static data while the thread that made the
// array has ended: nothing else refers to the array.
std::int32_t* s_LargeArrayElement = nullptr;

TEST_F(GarbageCollectorTest, APointerIntoAnyPageOfALargeBlockKeepsItAlive)
{
    constexpr std::int32_t kLength = 256 * 1024; // 1 MiB of elements
    constexpr std::int32_t kIndex = kLength - 10;
    Kestro::GCHandle weak = 0;
    OnAttachedThread([&] {
        auto array = Kestro::ArrayRef<std::int32_t>::New(kLength);
        for (std::int32_t i = 0; i < kLength; ++i)
            array.Data()[i] = i;
        s_LargeArrayElement = array.Data() + kIndex;
        weak = Kestro::GCHandleNew(array.Get(), Kestro::kGCHandleWeak);
    });
    for (int round = 0; round < 3; ++round)
    {
        Kestro::GCCollect();
        OnAttachedThread([] {
            for (int i = 0; i < 8; ++i)
                Kestro::ArrayRef<std::int32_t>::New(kLength);
        });
    }
    EXPECT_NE(nullptr, Kestro::GCHandleGetTarget(weak));
    EXPECT_EQ(kIndex, *s_LargeArrayElement);
    EXPECT_EQ(kIndex + 1, s_LargeArrayElement[1]);
    s_LargeArrayElement = nullptr;
    Kestro::GCHandleFree(weak);
}

TEST_F(GarbageCollectorTest, StressModeCollectsEveryNthAllocation)
{
    int previous = Kestro::GCGetStressInterval();
    Kestro::GCSetStressInterval(10);
    std::uint64_t before = Kestro::GCGetCollectionCount();
    Cell* chain = nullptr;
    for (int i = 0; i < 100; ++i)
        chain = NewCell(i, chain);
    std::uint64_t collections = Kestro::GCGetCollectionCount() - before;
    Kestro::GCSetStressInterval(previous);
    EXPECT_GE(collections, 10u);
    // Everything held from the stack survived them.
    int expected = 99;
    for (Cell* cell = chain; cell != nullptr; cell = cell->m_Next)
        EXPECT_EQ(expected--, cell->m_Value);
    EXPECT_EQ(-1, expected);
}

struct Worker : Kestro::Object
{
    void Run() {}
};
KESTRO_CLASS(Worker, Kestro::Object, KestroTest::kTestImage, "GC", "Worker")
{
    c.Method<&Worker::Run>("Run");
}

TEST_F(GarbageCollectorTest, OperationsOnAThreadThatIsNotAttachedAreRefused)
{
    Worker* worker = static_cast<Worker*>(Kestro::Object::New(ClassOf<Worker>()));
    Kestro::GCHandle handle = Kestro::GCHandleNew(worker, Kestro::kGCHandleStrong);
    const std::string refused = " was refused: the calling thread is not attached to the script runtime, so the "
                                "collector does not see its references. Attach the thread first (ThreadAttach).";
    LogCapture log;
    log.ExpectError("Invoking GC.Worker::Run" + refused);
    log.ExpectError("Allocating a script object" + refused);
    log.ExpectError("Reading a GC handle" + refused);
    log.ExpectError("Making a GC handle" + refused);
    log.ExpectError("Making a GC handle" + refused);
    Kestro::Exception* existing = Kestro::Exception::New(ClassOf<Kestro::FormatException*>(), "raised elsewhere");
    std::thread thread([&] {
        Kestro::Exception* exception = nullptr;
        EXPECT_EQ(nullptr, Kestro::Invoke(ClassOf<Worker>()->FindMethod("Run"), worker, nullptr, &exception));
        ASSERT_NE(nullptr, exception);
        EXPECT_EQ(ClassOf<Kestro::InvalidOperationException>(), exception->GetClass());
        EXPECT_EQ("The calling thread is not attached to the script runtime.", exception->GetMessageUTF8());

        // Allocation raises the same exception; nothing is allocated.
        Kestro::Exception* raised = Kestro::CatchExceptions([] { Kestro::String::New("lost"); });
        EXPECT_EQ(exception, raised);

        EXPECT_EQ(nullptr, Kestro::GCHandleGetTarget(handle));
        EXPECT_EQ(0u, Kestro::GCHandleNew(worker, Kestro::kGCHandleWeak));
        // An exception raised here cannot be held by a handle: the boundary still reports one.
        EXPECT_EQ(exception, Kestro::CatchExceptions([&] { Kestro::Raise(existing); }));
        // Freeing a handle takes no object and is allowed on any thread.
        Kestro::GCHandleFree(Kestro::GCHandleNew(nullptr, Kestro::kGCHandleStrong));
    });
    thread.join();
    Kestro::GCHandleFree(handle);
    EXPECT_EQ("raised elsewhere", existing->GetMessageUTF8());
}
} // namespace GarbageCollectorTests
