#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Thread.h"

#include <utility>

namespace BackgroundJobQueueDetail
{
BackgroundJobQueue* s_Instance = nullptr;
}

BackgroundJobQueue::BackgroundJobQueue()
    : m_Queue(ORVEX_NEW(JobQueue, kMemJobScheduler)(QueryProcessorCount(), "BackgroundWorker", "Background Workers"))
    , m_Completions(nullptr)
    , m_CompletionCount(0)
    , m_CompletionCapacity(0)
    , m_Initialized(true)
{
    m_Queue->SetWorkerPriority(kLowPriority);
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    Cleanup();
    ORVEX_FREE(kMemJobScheduler, m_Completions);
}

void BackgroundJobQueue::Cleanup()
{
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
    if (m_CompletionCount == m_CompletionCapacity)
    {
        m_CompletionCapacity = m_CompletionCapacity == 0 ? 16 : m_CompletionCapacity * 2;
        m_Completions = static_cast<Completion*>(ORVEX_REALLOC(kMemJobScheduler, m_Completions, sizeof(Completion) * size_t(m_CompletionCapacity)));
    }
    m_Completions[m_CompletionCount++] = Completion{function, userData};
}

void BackgroundJobQueue::RunMainThreadCompletions()
{
    if (!m_Initialized)
        return;
    Completion* completions;
    int count;
    {
        // Swapped out so that completions may add completions (for the next frame).
        ScopedMutexLock lock(m_Mutex);
        completions = std::exchange(m_Completions, nullptr);
        count = std::exchange(m_CompletionCount, 0);
        m_CompletionCapacity = 0;
    }
    for (int i = 0; i < count; ++i)
        completions[i].function(completions[i].userData);
    ORVEX_FREE(kMemJobScheduler, completions);
}

BackgroundJobQueue& GetBackgroundJobQueue()
{
    if (BackgroundJobQueueDetail::s_Instance == nullptr)
        BackgroundJobQueueDetail::s_Instance = ORVEX_NEW(BackgroundJobQueue, kMemJobScheduler)();
    return *BackgroundJobQueueDetail::s_Instance;
}

void DestroyBackgroundJobQueue()
{
    ORVEX_DELETE(BackgroundJobQueueDetail::s_Instance, kMemJobScheduler);
    BackgroundJobQueueDetail::s_Instance = nullptr;
}
