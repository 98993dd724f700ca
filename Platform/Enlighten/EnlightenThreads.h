#pragma once
// How the GI kit spreads one stage of work over threads it does not own. A stage is a list of
// tasks; each thread of the engine's thread group runs one task processor, which claims tasks from
// the stage's shared counter until none is left (or its stop query says stop).
//
//   Enlighten::MultithreadCpuWorker worker;
//   worker.BeginStage(tasks, taskCount);
//   group.Execute(processors, "Enlighten Solvers");   // returns once every thread is done

#include "Platform/Enlighten/GeoCore.h"

#include <atomic>

namespace Enlighten
{
// Answers whether a run must end early.
class IStopQuery
{
public:
    virtual ~IStopQuery() = default;
    virtual bool ShouldStop() = 0;
};

// One task of a stage: fn (userData, threadIndex).
struct WorkerTask
{
    void (*function)(void* userData, int threadIndex);
    void* userData;
};

// The stage being run and its claim counter.
class MultithreadCpuWorker
{
public:
    void BeginStage(const WorkerTask* tasks, int count)
    {
        m_Tasks = tasks;
        m_Count = count;
        m_Next.store(0);
        m_Done.store(0);
    }

    // Claims the next pending task and runs it on the calling thread; false when none is left.
    bool ExecuteNextTask(int threadIndex)
    {
        const int index = m_Next.fetch_add(1);
        if (index >= m_Count)
            return false;
        m_Tasks[index].function(m_Tasks[index].userData, threadIndex);
        m_Done.fetch_add(1);
        return true;
    }

    int GetTasksDone() const { return m_Done.load(); }

private:
    const WorkerTask* m_Tasks = nullptr;
    int m_Count = 0;
    std::atomic<int> m_Next{0};
    std::atomic<int> m_Done{0};
};

// One thread's share of a stage.
struct TaskProcessor
{
    MultithreadCpuWorker* worker;
    IStopQuery* stopQuery;
    int threadIndex;
};

// The next-task step a thread group calls: true when a task was claimed and run.
inline bool ExecuteTaskProcessorStep(const TaskProcessor& processor)
{
    return processor.worker != nullptr && processor.worker->ExecuteNextTask(processor.threadIndex);
}

class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void StartThreads() = 0;
    virtual void StopThreads() = 0;
    virtual int GetNumThreads() const = 0;
    // Runs processors[i] on thread i for every thread; returns when all are done.
    virtual void Execute(TaskProcessor* processors, const char* stageName) = 0;
};
}
