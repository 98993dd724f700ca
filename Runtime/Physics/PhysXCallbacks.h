#pragma once
// What the engine hands the physics kit: its allocator (memory under the label Physics), its error
// callback (kit reports become log entries), the CPU dispatcher that runs the kit's tasks as engine
// jobs, and the completion task whose run tells the main thread that a step has ended. All are
// process-wide objects that live as long as the program.
//   CompletionTask& done = GetSceneCompletionTask();
//   done.Prepare(*scene);
//   scene->simulate(dt, &done);
//   done.removeReference();
//   while (!done.IsDone()) ExecuteOneJobQueueJob();

#include "Platform/PhysX/PxScene.h"

#include <atomic>

class ErrorStream : public physx::PxErrorCallback
{
public:
    // Performance and debug warnings are dropped; debug information is logged twice, as a plain
    // log line and then as an error; every other code is one error with the kit's file and line.
    void reportError(physx::PxErrorCode code, const char* message, const char* file, int line) override;
};

class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    // 16-byte aligned blocks under the label Physics; the kit's type name and location are not kept.
    void* allocate(std::size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* block) override;
};

class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    // One engine job that runs the task and then releases it; the fence is not kept. Without a job
    // system (tools, tests), or while the calling thread holds a ScopedTasksOnThisThread, the task
    // runs at once on the calling thread.
    void submitTask(physx::PxBaseTask& task) override;
    physx::PxU32 getWorkerCount() const override;

    // While one of these lives with `enabled` set, the tasks this thread submits run at once on
    // it, the tasks they submit in turn as well; other threads' tasks are not affected. For work
    // the thread would wait for anyway, when the work costs less than waking a worker does.
    class ScopedTasksOnThisThread
    {
    public:
        explicit ScopedTasksOnThisThread(bool enabled);
        ~ScopedTasksOnThisThread();
        ScopedTasksOnThisThread(const ScopedTasksOnThisThread&) = delete;
        ScopedTasksOnThisThread& operator=(const ScopedTasksOnThisThread&) = delete;

    private:
        bool m_Previous;
    };

    // How many tasks went to the job system as jobs since the program started.
    UInt64 GetTasksScheduledAsJobs() const { return m_TasksScheduledAsJobs.load(std::memory_order_relaxed); }

private:
    std::atomic<UInt64> m_TasksScheduledAsJobs{0};
};

class CompletionTask : public physx::PxLightCpuTask
{
public:
    // Sets the done flag. The flag is the step's result hand-over: written with release order on
    // whichever thread ends the step, read with acquire order by the main thread's polling.
    void run() override;
    const char* getName() const override { return "Completion Task"; }
    // It has no continuation, and touches nothing: the main thread may be preparing the next step
    // as soon as run has set the flag.
    void release() override {}

    // Ready for one step of the scene: its task manager, one reference, no continuation, not done.
    void Prepare(physx::PxScene& scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire) != 0; }
    physx::PxScene* GetScene() const { return m_Scene; }

private:
    std::atomic<UInt8> m_Done{0};
    physx::PxScene* m_Scene = nullptr;
};

ErrorStream& GetPhysicsErrorStream();
NovodexAllocator& GetPhysicsAllocator();
PhysxJobDispatcher& GetPhysicsJobDispatcher();
// The main scene's fixed step's task.
CompletionTask& GetSceneCompletionTask();
