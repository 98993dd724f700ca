/*
 * Adapts the engine's log, memory and job system to the callbacks the physics kit asks for. Kit
 * tasks arrive at the dispatcher, which either schedules an engine job or runs them on the spot;
 * both ways go through one function that runs and then releases the task. The last task of a step
 * raises an atomic flag that the stepping thread polls.
 */
#include "Runtime/Physics/PhysXCallbacks.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

void ErrorStream::reportError(physx::PxErrorCode code, const char* message, const char* file, int line)
{
    if (code == physx::kPxPerfWarning || code == physx::kPxDebugWarning)
        return;
    if (code == physx::kPxDebugInfo)
        LogEntryToConsole(message, 0, "", 0, kLog);
    LogEntryToConsole(message, 0, file != nullptr ? file : "", line, kError);
}

void* NovodexAllocator::allocate(std::size_t size, const char*, const char*, int)
{
    return MallocWithLabel(size, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
}

void NovodexAllocator::deallocate(void* block)
{
    FreeWithLabel(block, kMemPhysics);
}

namespace physx_callbacks_detail
{
void RunKitTask(void* userData, UInt32)
{
    physx::PxBaseTask* task = static_cast<physx::PxBaseTask*>(userData);
    task->run();
    // Nothing here may touch the task after this, as its release may let the work that depends on
    // it start.
    task->release();
}

thread_local bool t_TasksOnThisThread = false;
} // namespace physx_callbacks_detail

void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    if (GetJobQueue() == nullptr || physx_callbacks_detail::t_TasksOnThisThread)
    {
        physx_callbacks_detail::RunKitTask(&task, 0);
        return;
    }
    m_TasksScheduledAsJobs.fetch_add(1, std::memory_order_relaxed);
    JobFence fence;
    ScheduleJob(fence, &physx_callbacks_detail::RunKitTask, &task, kJobModeImmediate);
    // No one waits on this fence; the end of a step shows through the completion task instead.
    ClearFenceWithoutSync(fence);
}

PhysxJobDispatcher::ScopedTasksOnThisThread::ScopedTasksOnThisThread(bool enabled)
    : m_Previous(physx_callbacks_detail::t_TasksOnThisThread)
{
    // An inner scope passing false within an outer one passing true still keeps the tasks on this
    // thread.
    physx_callbacks_detail::t_TasksOnThisThread = m_Previous || enabled;
}

PhysxJobDispatcher::ScopedTasksOnThisThread::~ScopedTasksOnThisThread()
{
    physx_callbacks_detail::t_TasksOnThisThread = m_Previous;
}

physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return physx::PxU32(GetJobQueueThreadCount());
}

void CompletionTask::run()
{
    m_Done.store(1, std::memory_order_release);
}

void CompletionTask::Prepare(physx::PxScene& scene)
{
    m_Scene = &scene;
    // Cleared before the step starts, or the polling would see the previous step's flag and stop
    // at once.
    m_Done.store(0, std::memory_order_relaxed);
    setContinuation(*scene.getTaskManager(), nullptr);
}

ErrorStream& GetPhysicsErrorStream()
{
    static ErrorStream s_Stream;
    return s_Stream;
}

NovodexAllocator& GetPhysicsAllocator()
{
    static NovodexAllocator s_Allocator;
    return s_Allocator;
}

PhysxJobDispatcher& GetPhysicsJobDispatcher()
{
    static PhysxJobDispatcher s_Dispatcher;
    return s_Dispatcher;
}

CompletionTask& GetSceneCompletionTask()
{
    static CompletionTask s_Task;
    return s_Task;
}
