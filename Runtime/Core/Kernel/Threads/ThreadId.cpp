/*
 * Keeps the main thread's id in one atomic, so threads can compare themselves with it while
 * another replaces it.
 */
#include "Runtime/Core/Kernel/Threads/ThreadId.h"

#include <atomic>

namespace
{
std::atomic<pthread_t> s_MainThreadId{pthread_self()};
}

ThreadId GetCurrentThreadID()
{
    return pthread_self();
}

void SetCurrentThreadAsMainThread()
{
    s_MainThreadId.store(pthread_self(), std::memory_order_release);
}

ThreadId GetMainThreadID()
{
    return s_MainThreadId.load(std::memory_order_acquire);
}

bool CurrentThreadIsMainThread()
{
    // pthread_t is opaque, so pthread_equal compares the ids.
    return pthread_equal(pthread_self(), GetMainThreadID()) != 0;
}
