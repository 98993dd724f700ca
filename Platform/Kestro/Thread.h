#pragma once
// Threads of the runtime. A thread that touches script objects must be attached: the collector
// then scans its stack and registers and stops it during collections. The thread that starts the
// runtime is attached by it; any other thread attaches before it touches script objects. A thread
// attached by ThreadAttach is detached when it ends (a thread-local guard made by the attach), so
// a thread that forgets to detach never leaves the collector waiting for it; ThreadDetach and
// ScopedThreadAttach detach earlier.
//
// Runtime operations that take or hand out script objects (invoking, allocating, reading handles,
// writing object fields through the access layer) refuse to run on a thread that is not attached:
// they log an error naming the operation and fail (CheckThreadAttached).

#include "Platform/Kestro/KestroTypes.h"

#include <pthread.h>

namespace Kestro
{
class Thread
{
public:
    Thread(Domain* domain, pthread_t id, bool registeredWithCollector);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    Domain* GetDomain() const { return m_Domain; }
    pthread_t GetId() const { return m_Id; }

private:
    friend void ThreadDetach(Thread* thread);
    Domain* m_Domain;
    pthread_t m_Id;
    bool m_RegisteredWithCollector;
};

namespace thread_detail
{
// The calling thread's record; read inline so that the check of every call is one thread-local
// load. Thread-local storage is not scanned by the collector and holds no objects.
extern constinit thread_local Thread* t_CurrentThread;
} // namespace thread_detail

// Attaches the calling thread to the domain; a thread already attached gets its record again.
Thread* ThreadAttach(Domain* domain);
// The calling thread's record; null when it is not attached.
inline Thread* ThreadCurrent()
{
    return thread_detail::t_CurrentThread;
}
// Detaches the thread, which must be the calling thread. Null is ignored.
void ThreadDetach(Thread* thread);

// Logs that the operation was refused because the calling thread is not attached; answers false.
bool RefuseUnattachedThread(const char* operation);
// True on an attached thread; otherwise the refusal is logged and the answer is false.
inline bool CheckThreadAttached(const char* operation)
{
    return thread_detail::t_CurrentThread != nullptr || RefuseUnattachedThread(operation);
}

// Attaches the calling thread for its lifetime when it was not attached already.
class ScopedThreadAttach
{
public:
    explicit ScopedThreadAttach(Domain* domain);
    ~ScopedThreadAttach();
    ScopedThreadAttach(const ScopedThreadAttach&) = delete;
    ScopedThreadAttach& operator=(const ScopedThreadAttach&) = delete;

private:
    Thread* m_Attached;
};
} // namespace Kestro
