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

std::mutex s_FinalizerMutex;
std::condition_variable s_FinalizerWake;
// Not a static std::thread: a runtime that is never shut down leaves it running at process exit.
std::thread* s_FinalizerThread = nullptr;
bool s_FinalizersPending = false;
bool s_StopFinalizerThread = false;

// Called by the collector when unreachable objects wait for their finalizers.
void NotifyFinalizersPending()
{
    {
        std::lock_guard<std::mutex> lock(s_FinalizerMutex);
        s_FinalizersPending = true;
    }
    s_FinalizerWake.notify_one();
}

void FinalizerThreadMain()
{
    ScopedThreadAttach attach(GetRootDomain());
    std::unique_lock<std::mutex> lock(s_FinalizerMutex);
    for (;;)
    {
        s_FinalizerWake.wait(lock, [] { return s_FinalizersPending || s_StopFinalizerThread; });
        if (s_StopFinalizerThread)
            break;
        s_FinalizersPending = false;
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
    std::lock_guard<std::mutex> lock(s_FinalizerMutex);
    if (s_FinalizerThread != nullptr)
        return;
    s_StopFinalizerThread = false;
    s_FinalizerThread = new std::thread(&FinalizerThreadMain);
}

void StopFinalizerThread()
{
    {
        std::lock_guard<std::mutex> lock(s_FinalizerMutex);
        if (s_FinalizerThread == nullptr)
            return;
        s_StopFinalizerThread = true;
    }
    s_FinalizerWake.notify_one();
    s_FinalizerThread->join();
    delete s_FinalizerThread;
    s_FinalizerThread = nullptr;
}
} // namespace Heap
} // namespace Kestro
