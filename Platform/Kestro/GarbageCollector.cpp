#include "Platform/Kestro/GarbageCollector.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/CollectorApi.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Heap.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Method.h"
#include "Platform/Kestro/Runtime.h"
#include "Platform/Kestro/Thread.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Sanitizers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace Kestro
{
namespace
{
// Collection stress: every this many allocations (0: never) collect before allocating, so that
// an object held where the collector does not look is freed at once and the fault shows.
std::atomic<int> s_StressInterval{0};
constexpr std::size_t kMinBytesBetweenCollections = std::size_t(4) << 20;
std::atomic<std::uint64_t> s_AllocationCount{0};
// Bytes asked of the heap through the runtime, by every thread.
std::atomic<std::uint64_t> s_RequestedBytes{0};

void CollectForStress()
{
    int interval = s_StressInterval.load(std::memory_order_relaxed);
    if (interval > 0 && s_AllocationCount.fetch_add(1, std::memory_order_relaxed) % std::uint64_t(interval) == 0)
        GC_gcollect();
}

int StressIntervalFromEnvironment()
{
    const char* text = std::getenv(kCollectionStressVariable);
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    long interval = std::strtol(text, &end, 10);
    if (*end != '\0' || interval < 0 || interval > 1000000000)
    {
        ErrorString(FormatString("%s=\"%s\" is not a whole number of allocations; collection stress stays off.",
                                 kCollectionStressVariable, text));
        return 0;
    }
    return static_cast<int>(interval);
}

// The finalizer thread's state is never destroyed: a runtime that is not shut down leaves the
// thread waiting on it while the process exits.
struct FinalizerState
{
    std::mutex mutex;
    std::condition_variable wake;
    // Told when the thread has left its loop.
    std::condition_variable ended;
    // Told when the thread is attached to the runtime (and so registered with the collector).
    std::condition_variable attached;
    std::thread* thread = nullptr;
    // The process that started the thread: a child forked from it has no finalizer thread.
    pid_t process = 0;
    bool pending = false;
    bool stop = false;
    bool running = false;
    bool isAttached = false;
};

// Set once the process exits: finalizers that are still queued are not run.
std::atomic<bool> s_Exiting{false};
// How long an exiting process waits for the finalizer that is running to return.
constexpr std::chrono::seconds kExitWaitForFinalizer{5};

FinalizerState& Finalizers()
{
    static FinalizerState* s_State = new FinalizerState;
    return *s_State;
}

// Called by the collector when unreachable objects wait for their finalizers.
void NotifyFinalizersPending()
{
    FinalizerState& state = Finalizers();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.pending = true;
    }
    state.wake.notify_one();
}

void FinalizerThreadMain()
{
    {
        ScopedThreadAttach attach(GetRootDomain());
        FinalizerState& state = Finalizers();
        std::unique_lock<std::mutex> lock(state.mutex);
        state.isAttached = true;
        state.attached.notify_all();
        for (;;)
        {
            state.wake.wait(lock, [&] { return state.pending || state.stop; });
            if (state.stop)
                break;
            state.pending = false;
            lock.unlock();
            GC_invoke_finalizers();
            lock.lock();
        }
    }
    FinalizerState& state = Finalizers();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.running = false;
    state.isAttached = false;
    state.ended.notify_all();
}

// A process that exits without shutting the runtime down destroys its statics (the images and
// their classes among them) while the finalizer thread may be running a finalizer that reads
// them. Registered when the thread first starts, after the statics it reads were made, so it runs
// before they are destroyed: it stops the thread and waits, boundedly, for the finalizer that is
// running to return. Finalizers still queued are not run.
void StopFinalizerThreadAtExit()
{
    s_Exiting.store(true);
    FinalizerState& state = Finalizers();
    // A forked child has the parent's state but not its thread (nor perhaps a usable mutex).
    if (state.process != getpid())
        return;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        // A finalizer that exits the process is left to finish its own thread's work.
        if (state.thread == nullptr || state.thread->get_id() == std::this_thread::get_id())
            return;
        state.stop = true;
        state.wake.notify_one();
        if (!state.ended.wait_for(lock, kExitWaitForFinalizer, [&] { return !state.running; }))
        {
            // A finalizer that does not return (waiting on what the exiting thread holds, say)
            // does not keep the process from exiting.
            ErrorString("The process exits while a finalizer is still running.");
            return;
        }
    }
    Heap::StopFinalizerThread();
}

void RunFinalizer(void* memory, void*)
{
    if (s_Exiting.load(std::memory_order_relaxed))
        return;
    Object* object = static_cast<Object*>(memory);
    Method* finalize = object->GetClass()->FindMethod("Finalize", 0, kMethodFilterInstanceOnly);
    if (finalize == nullptr)
        return;
    Exception* exception = nullptr;
    Invoke(finalize, object, nullptr, &exception);
    if (exception != nullptr)
    {
        ErrorString(FormatString("The finalizer of %s raised %s: %s", object->GetClass()->GetFullName().c_str(),
                                 exception->GetClass()->GetFullName().c_str(), exception->GetMessageUTF8().c_str()));
    }
}
} // namespace

void GCCollect()
{
    GC_gcollect();
}

int GCRunPendingFinalizers()
{
    return GC_invoke_finalizers();
}

std::size_t GCGetHeapSize()
{
    return GC_get_heap_size();
}

std::uint64_t GCGetTotalAllocatedBytes()
{
    return GC_get_total_bytes();
}

std::uint64_t GCGetRequestedBytes()
{
    return s_RequestedBytes.load(std::memory_order_relaxed);
}

std::uint64_t GCGetCollectionCount()
{
    return GC_get_gc_no();
}

void GCSetStressInterval(int interval)
{
    s_StressInterval.store(interval > 0 ? interval : 0, std::memory_order_relaxed);
}

int GCGetStressInterval()
{
    return s_StressInterval.load(std::memory_order_relaxed);
}

namespace Heap
{
void Initialize()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
#if defined(ORVEX_THREAD_SANITIZED)
        // ThreadSanitizer builds: the collector's stop and restart signals and the process's lock
        // waits are arranged so that the sanitizer's runtime delivers them (SanitizedLockWaits.cpp).
        // The sanitizer holds an asynchronous signal back until its thread reaches one of its
        // interception points. A restart signal held back while its thread waits in the stop
        // handler would be handled from inside the handler's own wait, and the sanitizer's runtime
        // then leaves every signal of the thread blocked: the next stop never reaches it. A
        // signal the sanitizer counts as synchronous is handled where it arrives.
        GC_set_thr_restart_signal(SIGSYS);
#endif
        GC_INIT();
        // The collector's own pace collects whenever about a third of the live heap has been
        // allocated again: with the small heaps of script programs that is every hundred
        // kilobytes or so, and each collection stops every thread. Between collections at least
        // this much is allocated, so a frame loop that makes a few kilobytes of garbage a frame
        // meets a collection every few hundred frames instead of every second.
        GC_set_min_bytes_allocd(kMinBytesBetweenCollections);
        GC_allow_register_threads();
        // Finalizers run on the finalizer thread, never inside an allocation of another thread.
        GC_set_finalize_on_demand(1);
        GC_set_finalizer_notifier(&NotifyFinalizersPending);
        GCSetStressInterval(StressIntervalFromEnvironment());
    });
}

// Every block, large ones included, stays alive through a pointer to any of its bytes: C++ code
// keeps element pointers into arrays, and a loop over a large array may hold nothing else.
void* Allocate(std::size_t size, bool pointerFree)
{
    s_RequestedBytes.fetch_add(size, std::memory_order_relaxed);
    CollectForStress();
    void* memory;
    if (pointerFree)
    {
        memory = GC_MALLOC_ATOMIC(size);
        if (memory != nullptr)
            std::memset(memory, 0, size);
    }
    else
    {
        memory = GC_MALLOC(size);
    }
    return memory;
}

void* AllocateUncollectable(std::size_t size)
{
    s_RequestedBytes.fetch_add(size, std::memory_order_relaxed);
    CollectForStress();
    return GC_MALLOC_UNCOLLECTABLE(size);
}

void RegisterFinalizer(Object* object)
{
    GC_REGISTER_FINALIZER_NO_ORDER(object, &RunFinalizer, nullptr, nullptr, nullptr);
}

void StartFinalizerThread()
{
    FinalizerState& state = Finalizers();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (state.thread != nullptr)
        return;
    static std::once_flag s_AtExit;
    std::call_once(s_AtExit, [] { std::atexit(&StopFinalizerThreadAtExit); });
    state.stop = false;
    state.running = true;
    state.process = getpid();
    state.thread = new std::thread(&FinalizerThreadMain);
    // The thread's registration with the collector allocates its record in the heap: it is done
    // when the runtime has started, not at some moment of the caller's work after.
    state.attached.wait(lock, [&] { return state.isAttached || !state.running; });
}

void StopFinalizerThread()
{
    FinalizerState& state = Finalizers();
    std::thread* thread;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        thread = state.thread;
        state.thread = nullptr;
        state.stop = true;
    }
    if (thread == nullptr)
        return;
    state.wake.notify_one();
    thread->join();
    delete thread;
}
} // namespace Heap
} // namespace Kestro
