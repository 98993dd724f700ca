#pragma once
// Threads of the runtime. A thread that touches script objects must be attached: the collector
// then scans its stack and registers and stops it during collections. The thread that starts the
// runtime is attached by it; any other thread attaches before it touches script objects and
// detaches before it ends (a thread that ends attached leaves the collector waiting for it).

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

// Attaches the calling thread to the domain; a thread already attached gets its record again.
Thread* ThreadAttach(Domain* domain);
// The calling thread's record; null when it is not attached.
Thread* ThreadCurrent();
// Detaches the thread, which must be the calling thread. Null is ignored.
void ThreadDetach(Thread* thread);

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
