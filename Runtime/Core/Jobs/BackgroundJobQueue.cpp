/*
 * Owns a job queue whose workers run at low priority, and a list of callbacks that wait for
 * RunMainThreadCompletions. Adding a callback and taking the list are guarded by the mutex; the
 * callbacks then run in the order they were added.
 */
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"

namespace BackgroundJobQueueDetail
{
RuntimeStatic<BackgroundJobQueue> s_Holder("BackgroundJobQueue", "Jobs", kMemJobScheduler,
                                           kRuntimeStaticCreateOnFirstUse);
}

BackgroundJobQueue::BackgroundJobQueue()
    : m_Queue(ORVEX_NEW(JobQueue, kMemJobScheduler)(QueryProcessorCount(), "BackgroundWorker", "Background Workers")),
      m_Completions(kMemJobScheduler), m_Initialized(true)
{
    m_Queue->SetWorkerPriority(kLowPriority);
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    Cleanup();
}

void BackgroundJobQueue::Cleanup()
{
    // The destructor calls this again after an explicit Cleanup, so a second run must not touch
    // the deleted queue.
    if (!m_Initialized)
        return;
    m_Initialized = false;
    m_Queue->Shutdown();
    ORVEX_DELETE(m_Queue, kMemJobScheduler);
    m_Queue = nullptr;
}

void BackgroundJobQueue::AddMainThreadCompletion(CompletionFunc* function, void* userData)
{
    ScopedMutexLock lock(m_Mutex);
    m_Completions.push_back(Completion{function, userData});
}

void BackgroundJobQueue::RunMainThreadCompletions()
{
    // Completions still waiting at Cleanup are not called.
    if (!m_Initialized)
        return;
    dynamic_array<Completion> completions(kMemJobScheduler);
    {
        // Swapped out so that completions may add completions (for the next frame).
        ScopedMutexLock lock(m_Mutex);
        // The lock covers just the swap; a callback that adds another takes the mutex itself and
        // leaves the list being walked unchanged.
        completions.swap(m_Completions);
    }
    for (const Completion& completion : completions)
        completion.function(completion.userData);
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    return BackgroundJobQueueDetail::s_Holder.Get();
}
