#include "Platform/Kestro/GarbageCollector.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/CollectorApi.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Heap.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Method.h"
#include "Platform/Kestro/Runtime.h"
#include "Platform/Kestro/Thread.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace Kestro
{
namespace
{
// Blocks at least this large are allocated so that only pointers near their start keep them
// alive, which keeps stray integers from holding large arrays.
constexpr std::size_t kLargeBlockSize = 64 * 1024;

// The finalizer thread's state is never destroyed: a runtime that is not shut down leaves the
// thread waiting on it while the process exits.
struct FinalizerState
{
    std::mutex mutex;
    std::condition_variable wake;
    std::thread* thread = nullptr;
    bool pending = false;
    bool stop = false;
};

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
    ScopedThreadAttach attach(GetRootDomain());
    FinalizerState& state = Finalizers();
    std::unique_lock<std::mutex> lock(state.mutex);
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

void RunFinalizer(void* memory, void*)
{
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

namespace Heap
{
void Initialize()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        GC_INIT();
        GC_allow_register_threads();
        // Finalizers run on the finalizer thread, never inside an allocation of another thread.
        GC_set_finalize_on_demand(1);
        GC_set_finalizer_notifier(&NotifyFinalizersPending);
    });
}

void* Allocate(std::size_t size, bool pointerFree)
{
    void* memory;
    if (pointerFree)
    {
        memory = size >= kLargeBlockSize ? GC_MALLOC_ATOMIC_IGNORE_OFF_PAGE(size) : GC_MALLOC_ATOMIC(size);
        if (memory != nullptr)
            std::memset(memory, 0, size);
    }
    else
    {
        memory = size >= kLargeBlockSize ? GC_MALLOC_IGNORE_OFF_PAGE(size) : GC_MALLOC(size);
    }
    return memory;
}

void* AllocateUncollectable(std::size_t size)
{
    return GC_MALLOC_UNCOLLECTABLE(size);
}

void RegisterFinalizer(Object* object)
{
    GC_REGISTER_FINALIZER_NO_ORDER(object, &RunFinalizer, nullptr, nullptr, nullptr);
}

void StartFinalizerThread()
{
    FinalizerState& state = Finalizers();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.thread != nullptr)
        return;
    state.stop = false;
    state.thread = new std::thread(&FinalizerThreadMain);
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
