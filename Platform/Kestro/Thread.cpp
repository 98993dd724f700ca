#include "Platform/Kestro/Thread.h"

#include "Platform/Kestro/CollectorApi.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace Kestro
{
namespace
{
// Plain pointer: thread-local storage is not scanned by the collector and holds no objects.
thread_local Thread* t_CurrentThread = nullptr;
}

Thread::Thread(Domain* domain, pthread_t id, bool registeredWithCollector)
    : m_Domain(domain), m_Id(id), m_RegisteredWithCollector(registeredWithCollector)
{
}

Thread* ThreadAttach(Domain* domain)
{
    if (t_CurrentThread != nullptr)
        return t_CurrentThread;
    GC_stack_base stackBase;
    bool registered = false;
    if (GC_get_stack_base(&stackBase) == GC_SUCCESS)
    {
        // The thread that started the collector is known to it already (GC_DUPLICATE); it stays
        // registered for the life of the process.
        registered = GC_register_my_thread(&stackBase) == GC_SUCCESS;
    }
    else
    {
        ErrorString("The script runtime could not find the stack of the thread it attaches.");
    }
    t_CurrentThread = new Thread(domain, pthread_self(), registered);
    return t_CurrentThread;
}

Thread* ThreadCurrent()
{
    return t_CurrentThread;
}

void ThreadDetach(Thread* thread)
{
    if (thread == nullptr)
        return;
    if (thread != t_CurrentThread)
    {
        ErrorString("A script runtime thread can only be detached by itself.");
        return;
    }
    if (thread->m_RegisteredWithCollector)
        GC_unregister_my_thread();
    t_CurrentThread = nullptr;
    delete thread;
}

ScopedThreadAttach::ScopedThreadAttach(Domain* domain) : m_Attached(nullptr)
{
    if (ThreadCurrent() == nullptr)
        m_Attached = ThreadAttach(domain);
}

ScopedThreadAttach::~ScopedThreadAttach()
{
    ThreadDetach(m_Attached);
}
} // namespace Kestro
