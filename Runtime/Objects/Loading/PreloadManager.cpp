/*
 * Moves loading operations through two lists, with the slow half done on a background thread and
 * the finishing half on the main thread. AddToQueue appends and signals, the loading thread moves
 * the best operation to the in-progress list and performs it, and the main thread's steps
 * integrate the front of that list and drop its reference. One mutex covers both lists, the
 * operation's state tells the main thread that performing has ended, and a second semaphore lets
 * an operation hold the thread until it is integrated. Stop has to integrate while it waits,
 * because the thread may be held on that semaphore.
 */
#include "Runtime/Objects/Loading/PreloadManager.h"

#include "Runtime/Core/Kernel/Memory/MemoryManager.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/Objects/Loading/IGraphicsDeviceLayer.h"
#include "Runtime/Objects/Loading/IProceduralMaterials.h"
#include "Runtime/Objects/Loading/IScriptingThreadBridge.h"
#include "Runtime/Objects/Loading/PreloadManagerOperation.h"

#include <climits>

namespace preload_manager_detail
{
const size_t kLoadingThreadStackSize = 128 * 1024;
const size_t kLoadingThreadTempAllocatorSize = 256 * 1024;
// A step with this budget never runs out of time.
const int kUnlimitedBudget = INT_MAX;

PreloadManager* s_PreloadManager = nullptr;
} // namespace preload_manager_detail

PreloadManager::PreloadManager() : m_Queue(kMemDynamicArray), m_InProgress(kMemDynamicArray), m_RootDomain(nullptr)
{
    m_Thread.SetName("OrvexPreload");
    m_Thread.SetPriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    // The operation is retained and listed before its wake-up is signalled. Signals add up while
    // no thread exists: two operations queued before the first step leave two wake-ups for the
    // thread to consume once it runs.
    ScopedMutexLock lock(m_Mutex);
    operation->Retain();
    m_Queue.push_back(operation);
    m_WakeSemaphore.Signal();
}

int PreloadManager::GetIntegrationBudgetForPriority(int priority)
{
    // Indexed by ThreadPriority; 3 names no priority and gets the below-normal budget, as does
    // anything out of range.
    static const int kBudgetMilliseconds[] = {2, 4, 10, 4, 50};
    // The cast folds negative values into the one range check: -1 becomes the largest unsigned
    // value, fails the comparison with 5 and yields 4.
    const unsigned index = unsigned(priority);
    return index < sizeof(kBudgetMilliseconds) / sizeof(kBudgetMilliseconds[0]) ? kBudgetMilliseconds[index] : 4;
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        ScopedMutexLock lock(m_Mutex);
        // Every operation is asked, one being performed included.
        for (PreloadManagerOperation* operation : m_Queue)
            mustComplete |= operation->MustCompleteNextFrame();
        for (PreloadManagerOperation* operation : m_InProgress)
            mustComplete |= operation->MustCompleteNextFrame();
    }
    // The lock is released by now: the loading thread needs it to pick the operations this call
    // waits for.
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }

    const int budget = GetIntegrationBudgetForPriority(m_Thread.GetPriority());
    const UInt64 start = GetAbsoluteTicks();
    int remaining = budget;
    // The first step gets the whole budget, later ones what is left. Elapsed time is cut to whole
    // milliseconds: with a budget of 4, 2.9 ms spent counts as 2 and leaves 2. A step that
    // completes nothing also ends the frame, so the loop doesn't spin on an operation that isn't
    // ready.
    while (UpdatePreloadingSingleStep(0, remaining))
    {
        const int elapsed = int(TicksToNanoseconds(GetAbsoluteTicks() - start) / 1000000);
        remaining = budget - elapsed;
        if (remaining <= 0)
            break;
    }
}

bool PreloadManager::UpdatePreloadingSingleStep(int flags, int budgetMilliseconds)
{
    const bool stopping = (flags & kStepStopping) != 0;
    StartThreadIfNeeded(stopping);

    // Pumped before looking at the list, so uploads and material work advance even when no
    // operation is in progress.
    if (IGraphicsDeviceLayer* graphics = GetIGraphicsDeviceLayer())
        graphics->AsyncUploadTimeSliceUpdate();
    IProceduralMaterials* proceduralMaterials = GetIProceduralMaterials();
    if (proceduralMaterials != nullptr && proceduralMaterials->IsProcessing())
        proceduralMaterials->Update(stopping);

    PreloadManagerOperation* operation;
    {
        ScopedMutexLock lock(m_Mutex);
        if (m_InProgress.empty())
            return false;
        // The pointer stays valid outside the lock: the loading thread only appends to this list,
        // and the list's reference is dropped further down on this same thread.
        operation = m_InProgress.front();
    }

    // Read before the time-sliced step: integrating an operation seen still performing would
    // race with its Perform.
    const PreloadManagerOperation::State state = operation->GetState();
    if (!operation->IntegrateTimeSliced(budgetMilliseconds))
        return false;
    const bool allowActivation = operation->GetAllowSceneActivation();
    // An operation that was still performing when the state was read waits for a later step, even
    // if its Perform has ended meanwhile.
    if (state != PreloadManagerOperation::kStatePerformed)
        return false;
    // Leaving the operation at the front also holds up those behind it, which keeps integration in
    // picking order.
    if ((flags & (kStepStopping | kStepForced)) == 0 && !allowActivation)
        return false;

    {
        ScopedMutexLock lock(m_Mutex);
        // Unlisted before its last step runs, so a nested integration call from there would find
        // the next operation, not this one again. The list's reference is now this function's to
        // release.
        m_InProgress.erase(m_InProgress.begin());
    }
    operation->IntegrateMainThread();
    if (!operation->CanLoadingThreadContinue())
        m_IntegrationSemaphore.Signal();
    // Done is set before the waiter is resumed, so the resumed code sees a finished operation. The
    // release comes last because it may drop the final reference.
    operation->SetState(PreloadManagerOperation::kStateDone);
    operation->InvokeCoroutine();
    operation->Release();
    return true;
}

void PreloadManager::StartThreadIfNeeded(bool stopping)
{
    // A step made by Stop must not start a thread, or operations due to be dropped could still be
    // picked.
    if (stopping || m_Thread.IsRunning())
        return;
    {
        ScopedMutexLock lock(m_Mutex);
        if (m_Queue.empty())
            return;
    }
    IScriptingThreadBridge* scripting = GetIScriptingThreadBridge();
    // Stored before Run, so the new thread can read it without a lock. It is null when no bridge
    // is installed, and the thread then doesn't attach.
    m_RootDomain = scripting != nullptr ? scripting->ScriptingGetRootDomain() : nullptr;
    m_Thread.Run(&PreloadManager::LoadingThreadMain, this, preload_manager_detail::kLoadingThreadStackSize, 1);
}

void* PreloadManager::LoadingThreadMain(void* userData)
{
    PreloadManager& manager = *static_cast<PreloadManager*>(userData);
    GetMemoryManager().SetTempAllocatorBlockSize(preload_manager_detail::kLoadingThreadTempAllocatorSize);

    // Attached only with a domain taken at the start, so that a bridge installed meanwhile is
    // never asked to detach a thread it did not attach.
    IScriptingThreadBridge* scripting = manager.m_RootDomain != nullptr ? GetIScriptingThreadBridge() : nullptr;
    if (scripting != nullptr)
        scripting->ScriptingThreadAttach(manager.m_RootDomain);
    manager.m_RootDomain = nullptr;

    for (;;)
    {
        manager.m_WakeSemaphore.WaitForSignal();
        GetGlobalCallbacks().preloadThreadDidWait.Invoke();
        // Quit is tested between waking and picking, so a thread that sees the request leaves even
        // with operations still queued.
        if (manager.m_Thread.IsQuitSignaled())
            break;
        manager.RunOneOperation();
        GetMemoryManager().ThreadFrameMaintenance();
    }

    if (scripting != nullptr)
        scripting->ScriptingThreadDetach(scripting->ScriptingGetCurrentThread());
    return nullptr;
}

PreloadManagerOperation* PreloadManager::PopNextOperation()
{
    ScopedMutexLock lock(m_Mutex);
    if (m_Queue.empty())
        return nullptr;
    // A later operation wins only with a strictly greater priority: equal priorities keep their
    // queue order.
    size_t best = 0;
    // For priorities 0, 2, 2, 1, 0 the scan moves from index 0 to index 1 and stays there, since
    // the second 2 isn't greater.
    int bestPriority = m_Queue[0]->GetPriority();
    for (size_t i = 1; i < m_Queue.size(); ++i)
    {
        const int priority = m_Queue[i]->GetPriority();
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_Queue[best];
    // Both lists change under one lock, so IsLoading can't find the operation missing from both.
    // The queue's reference passes to the in-progress list without another Retain.
    m_Queue.erase(m_Queue.begin() + best);
    m_InProgress.push_back(operation);
    return operation;
}

void PreloadManager::RunOneOperation()
{
    PreloadManagerOperation* operation = PopNextOperation();
    if (operation == nullptr)
        return;
    operation->Perform();
    // Asked before the state is published and kept for the wait below, because the operation may
    // be gone by then.
    const bool canContinue = operation->CanLoadingThreadContinue();
    // From here on the main thread may integrate and release the operation: it is not touched again.
    operation->SetState(PreloadManagerOperation::kStatePerformed);
    if (!canContinue)
        m_IntegrationSemaphore.WaitForSignal();
}

bool PreloadManager::IsLoading()
{
    ScopedMutexLock lock(m_Mutex);
    return !m_Queue.empty() || !m_InProgress.empty();
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    // Kept so that the earlier priority, which also sets the frame budget, comes back after the
    // wait.
    const int priority = m_Thread.GetPriority();
    m_Thread.SetPriority(kHighPriority);
    while (IsLoading())
    {
        // Forced, since a held-back activation at the front would otherwise keep this loop from
        // ending.
        UpdatePreloadingSingleStep(kStepForced, preload_manager_detail::kUnlimitedBudget);
        // Gives the loading thread the processor between polls.
        Thread::Sleep(0.010);
        Thread::Sleep(0.001);
    }
    m_Thread.SetPriority(priority);
}

void PreloadManager::Stop()
{
    // The quit flag is stored sequentially consistent before the wake-up.
    m_Thread.SignalQuit();
    m_WakeSemaphore.Signal();

    // Integrates what the thread picked, also the operation it may be held on, so that it can leave.
    for (;;)
    {
        bool inProgress;
        {
            ScopedMutexLock lock(m_Mutex);
            inProgress = !m_InProgress.empty();
        }
        // Both conditions count: a running thread may still add to the list, and one that has left
        // may leave a performed operation to integrate.
        if (!m_Thread.IsRunning() && !inProgress)
            break;
        UpdatePreloadingSingleStep(kStepStopping, preload_manager_detail::kUnlimitedBudget);
        Thread::Sleep(0.010);
    }
    m_Thread.WaitForExit(true);

    // Pending wake-ups belong to the operations dropped below.
    m_WakeSemaphore.Destroy();
    m_WakeSemaphore.Create();

    ScopedMutexLock lock(m_Mutex);
    for (PreloadManagerOperation* operation : m_Queue)
    {
        // The waiter is cleaned up while the queue's reference still keeps the operation alive.
        operation->CleanupCoroutine();
        operation->Release();
    }
    m_Queue.clear_dealloc();
    m_RootDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (preload_manager_detail::s_PreloadManager == nullptr)
        preload_manager_detail::s_PreloadManager = ORVEX_NEW(PreloadManager, kMemNewDelete)();
    return *preload_manager_detail::s_PreloadManager;
}

void StopPreloadManager()
{
    if (preload_manager_detail::s_PreloadManager != nullptr)
        preload_manager_detail::s_PreloadManager->Stop();
}

void ReleasePreloadManager()
{
    // The destructor stops the thread itself, so a manager that was never stopped can be released
    // too.
    ORVEX_DELETE(preload_manager_detail::s_PreloadManager, kMemNewDelete);
    preload_manager_detail::s_PreloadManager = nullptr;
}
