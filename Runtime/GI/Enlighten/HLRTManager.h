#pragma once
// The engine's side of the GI kit's threading: HLRTThreadGroup runs the kit's task processors on a
// fixed set of "EnlightenWorker" threads, parked on semaphores between stages. The kit's worker
// thread calls StartThreads when it begins, Execute once per stage and StopThreads when it ends.
//
//   HLRTThreadGroup* group = HLRTThreadGroup::Create(GetGIWorkerThreadCount(processors, usage));
//   group->StartThreads();
//   group->Execute(processors, "Enlighten Solvers");
//   group->Release();                                     // stops the workers
//
// No mutex: each worker's hand-off is a start and a done semaphore, reset before each signal so
// one Execute is exactly one run per worker.

#include "Platform/Enlighten/EnlightenThreads.h"
#include "Platform/Enlighten/EnlightenUpdateManager.h"
#include "Platform/Posix/Semaphore.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

class IGIOutputTextureSource;
class Thread;

// max(1, min(n, int(n x clamp(usage / 100, 0, 1)))) for n processors and usage per cent.
int GetGIWorkerThreadCount(int processorCount, float runtimeCPUUsage);

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    struct WorkerContext
    {
        Thread* thread = nullptr;
        Enlighten::TaskProcessor* task = nullptr;
        Semaphore start;
        Semaphore done;
    };

    // A group of threadCount workers (label GI), stopped.
    static HLRTThreadGroup* Create(int threadCount);

    explicit HLRTThreadGroup(int threadCount);
    ~HLRTThreadGroup() override;
    HLRTThreadGroup(const HLRTThreadGroup&) = delete;
    HLRTThreadGroup& operator=(const HLRTThreadGroup&) = delete;

    void Release() override;
    void StartThreads() override;
    void StopThreads() override;
    int GetNumThreads() const override { return m_ThreadCount; }
    void Execute(Enlighten::TaskProcessor* processors, const char* stageName) override;

    // Workers running now (for tests).
    int GetRunningThreadCount() const;

private:
    static void* WorkerMain(void* userData);
    static void RunTaskProcessor(const Enlighten::TaskProcessor& task);

    int m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<WorkerContext*> m_Contexts;
};

// The kit's update manager as the engine makes it: every system it creates is an AtlasedSystem
// whose outputs land in the owner's atlas textures.
class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    // Allocated through the kit's allocator ("HLRTManager (properties)"); Release frees it.
    static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties, IGIOutputTextureSource& source);

    HLRTManager(const Enlighten::UpdateManagerProperties& properties, IGIOutputTextureSource& source);
    void Release() override;
    void Update() override { Enlighten::MultithreadCpuUpdateManager::Update(); }
    Enlighten::CpuSystem* CreateSystem(const Enlighten::RadSystemCore* core, const Enlighten::InputWorkspace* workspace,
                                       const Enlighten::VisibilityData* visibility) override;

private:
    IGIOutputTextureSource& m_Source;
};
