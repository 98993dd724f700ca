/*
 * Runs the GI kit's task processors on a fixed set of worker threads, and makes the update manager
 * whose systems write to the engine's textures. StartThreads builds one Thread and one
 * WorkerContext per worker, paired by array index. Execute then puts a task in each context,
 * signals its start semaphore and waits for its done semaphore, while WorkerMain waits and signals
 * the other way round. The arrays have no lock, so StartThreads, Execute and StopThreads must not
 * overlap, and Execute needs started workers.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/GI/Enlighten/GIOutputTextures.h"

#include <algorithm>
#include <new>

// Truncates the share and never returns less than one worker: 16 processors at 50 per cent give 8,
// while 2 at 25 give 0.5, which becomes 0 and then 1.
int GetGIWorkerThreadCount(int processorCount, float runtimeCPUUsage)
{
    const float fraction = std::max(0.0F, runtimeCPUUsage / 100.0F);
    int count = int(float(processorCount) * std::min(fraction, 1.0F));
    count = std::min(count, processorCount);
    return count <= 1 ? 1 : count;
}

HLRTThreadGroup* HLRTThreadGroup::Create(int threadCount)
{
    return ORVEX_NEW_ALIGNED(HLRTThreadGroup, kMemGI, 16)(threadCount);
}

HLRTThreadGroup::HLRTThreadGroup(int threadCount) : m_ThreadCount(threadCount), m_Threads(kMemGI), m_Contexts(kMemGI) {}

HLRTThreadGroup::~HLRTThreadGroup()
{
    StopThreads();
    m_Threads.clear_dealloc();
    m_Contexts.clear_dealloc();
}

// Only for a group made by Create, because it frees the object itself; the destructor stops the
// workers first.
void HLRTThreadGroup::Release()
{
    ORVEX_DELETE(this, kMemGI);
}

void HLRTThreadGroup::StartThreads()
{
    // A second start ends the old workers first, so the resizes below never drop a live thread or
    // its context.
    StopThreads();
    m_Threads.resize(size_t(GetNumThreads()), nullptr);
    m_Contexts.resize(size_t(GetNumThreads()), nullptr);
    for (int i = 0; i < GetNumThreads(); ++i)
    {
        m_Threads[i] = ORVEX_NEW(Thread, kMemGI)();
        m_Contexts[i] = ORVEX_NEW_ALIGNED(WorkerContext, kMemGI, 16)();
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", GetNumThreads());
    for (int i = 0; i < GetNumThreads(); ++i)
    {
        WorkerContext& context = *m_Contexts[i];
        context.task = nullptr;
        context.thread = m_Threads[i];
        context.start.Reset();
        m_Threads[i]->SetName("EnlightenWorker");
        // Below normal: set before the thread runs, which applies it as it starts (a worker changing
        // its own thread record would race with the start's bookkeeping).
        m_Threads[i]->SetPriority(1);
        // Run comes last because the worker reads its context and its thread's priority at once.
        // The context must then outlive the thread.
        m_Threads[i]->Run(&HLRTThreadGroup::WorkerMain, &context, 0, -1);
    }
}

void HLRTThreadGroup::StopThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        // Quit is set before the wake-up: a parked worker that woke without seeing it would run
        // its loop again and park once more.
        m_Threads[i]->SignalQuit();
        if (i < m_Contexts.size() && m_Contexts[i] != nullptr)
            m_Contexts[i]->start.Signal();
        m_Threads[i]->WaitForExit(true);
    }
    for (Thread*& thread : m_Threads)
    {
        if (thread != nullptr)
            ORVEX_DELETE(thread, kMemGI);
        thread = nullptr;
    }
    // Contexts go only after every thread has exited, since a worker uses its semaphores until
    // then.
    for (WorkerContext*& context : m_Contexts)
    {
        if (context != nullptr)
        {
            context->done.Destroy();
            context->start.Destroy();
            ORVEX_DELETE(context, kMemGI);
        }
        context = nullptr;
    }
}

// Blocks until every worker has finished. The processors array needs at least GetNumThreads()
// records, which must stay valid until the return.
void HLRTThreadGroup::Execute(Enlighten::TaskProcessor* processors, const char*)
{
    for (int i = 0; i < GetNumThreads(); ++i)
    {
        WorkerContext& context = *m_Contexts[i];
        context.task = &processors[i];
        // Reset before the start signal; afterwards it could wipe out the done signal of a quick
        // worker and leave the wait below hanging.
        context.done.Reset();
        context.start.Signal();
    }
    for (int i = 0; i < GetNumThreads(); ++i)
        m_Contexts[i]->done.WaitForSignal();
}

int HLRTThreadGroup::GetRunningThreadCount() const
{
    int running = 0;
    for (Thread* thread : m_Threads)
        running += thread != nullptr && thread->IsRunning() ? 1 : 0;
    return running;
}

void HLRTThreadGroup::RunTaskProcessor(const Enlighten::TaskProcessor& task)
{
    while (Enlighten::ExecuteTaskProcessorStep(task))
    {
        // Asked after a step, so a worker whose query already says stop still completes one step.
        if (task.stopQuery != nullptr && task.stopQuery->ShouldStop())
            break;
    }
}

void* HLRTThreadGroup::WorkerMain(void* userData)
{
    WorkerContext& context = *static_cast<WorkerContext*>(userData);
    PrintConsole("  Thread -> id: %lx -> priority: %d \n", (unsigned long)GetCurrentThreadID(),
                 context.thread->GetPriority());
    while (!context.thread->IsQuitSignaled())
    {
        context.start.WaitForSignal();
        // StopThreads wakes the worker through the same semaphore as Execute, so quit is checked
        // again before the task is touched.
        if (context.thread->IsQuitSignaled())
            break;
        if (context.task != nullptr)
            RunTaskProcessor(*context.task);
        // The task is cleared and start reset before done is signalled. Once done is signalled,
        // Execute may return and be called again, and a late reset would lose the new start
        // signal.
        context.task = nullptr;
        context.start.Reset();
        context.done.Signal();
    }
    return nullptr;
}

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties, IGIOutputTextureSource& source)
{
    void* memory = GEO_ALLOCATE(sizeof(HLRTManager), alignof(HLRTManager), "HLRTManager (properties)");
    return memory != nullptr ? new (memory) HLRTManager(properties, source) : nullptr;
}

HLRTManager::HLRTManager(const Enlighten::UpdateManagerProperties& properties, IGIOutputTextureSource& source)
    : Enlighten::MultithreadCpuUpdateManager(properties, nullptr), m_Source(source)
{
}

// Undoes Create by hand: the object was built in GEO_ALLOCATE memory, so a plain delete would not
// match.
void HLRTManager::Release()
{
    this->~HLRTManager();
    GEO_FREE(this, "HLRTManager this");
}

Enlighten::CpuSystem* HLRTManager::CreateSystem(const Enlighten::RadSystemCore* core,
                                                const Enlighten::InputWorkspace* workspace,
                                                const Enlighten::VisibilityData* visibility)
{
    return new AtlasedSystem(core, workspace, visibility, m_Source);
}
