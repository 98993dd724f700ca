#include "Platform/Kestro/Thread.h"

#include "Platform/Kestro/CollectorApi.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

namespace Kestro
{
namespace thread_detail
{
constinit thread_local Thread* t_CurrentThread = nullptr;

// Made by the first attach of a thread; its destructor runs when the thread ends and detaches a
// thread that is still attached. A thread the collector keeps registered after it ended makes
// the next collection wait for a thread that no longer answers its signals.
struct DetachAtThreadEnd
{
    ~DetachAtThreadEnd()
    {
        if (t_CurrentThread != nullptr)
            ThreadDetach(t_CurrentThread);
    }
    void Arm() {}
};

thread_local DetachAtThreadEnd t_DetachAtThreadEnd;
} // namespace thread_detail

Thread::Thread(Domain* domain, pthread_t id, bool registeredWithCollector)
    : m_Domain(domain), m_Id(id), m_RegisteredWithCollector(registeredWithCollector)
{
}

Thread* ThreadAttach(Domain* domain)
{
    using thread_detail::t_CurrentThread;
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
    // Only threads this attach registered are detached at their end: the thread that started the
    // collector stays attached until the process exits, when its destructors may still run
    // script code.
    if (registered)
        thread_detail::t_DetachAtThreadEnd.Arm();
    return t_CurrentThread;
}

void ThreadDetach(Thread* thread)
{
    using thread_detail::t_CurrentThread;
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

bool RefuseUnattachedThread(const char* operation)
{
    ErrorString(FormatString("%s was refused: the calling thread is not attached to the script runtime, so the "
                             "collector does not see its references. Attach the thread first (ThreadAttach).",
                             operation));
    return false;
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
