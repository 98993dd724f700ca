/*
 * Tests the worker count formula and the life of a thread group against real threads. Worker
 * threads are counted both through the group and by name in /proc, which catches threads that the
 * group no longer tracks. The Execute tests feed a kit worker with tasks through BeginStage, run
 * it on the group and then read GetTasksDone, so BeginStage has to precede each Execute.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace HLRTManagerTestsDetail
{
// Threads of this process whose name is "EnlightenWorker".
int CountWorkerThreads()
{
    // Returns -1 when the directory cannot be opened, so that failure is not mistaken for zero
    // workers.
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // The name is 15 characters long, the most Linux keeps for a thread, so comm shows it
        // whole and an exact comparison works.
        count += name == "EnlightenWorker" ? 1 : 0;
    }
    closedir(tasks);
    return count;
}

// Each worker names itself once it runs: wait (bounded) until the wanted number carry the name.
int WaitForWorkerThreads(int wanted)
{
    int count = CountWorkerThreads();
    // Up to 30000 sleeps of 1 ms, so at least 30 seconds before giving up. The last count is
    // returned either way, and a failed expectation shows it.
    for (int i = 0; i < 30000 && count != wanted; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = CountWorkerThreads();
    }
    return count;
}

// One kit worker shared by count records, numbered from 0. The records point at the worker inside
// this object, so a copy's records would still point at the original's worker.
struct Processors
{
    explicit Processors(int count) : records(size_t(count))
    {
        for (int i = 0; i < count; ++i)
            records[i] = Enlighten::TaskProcessor{&worker, nullptr, i};
    }
    Enlighten::MultithreadCpuWorker worker;
    std::vector<Enlighten::TaskProcessor> records;
};
} // namespace HLRTManagerTestsDetail
using HLRTManagerTestsDetail::CountWorkerThreads;
using HLRTManagerTestsDetail::Processors;
using HLRTManagerTestsDetail::WaitForWorkerThreads;

TEST(HLRTThreadGroup, WorkerCountFollowsTheProcessorShare)
{
    const struct
    {
        int processors;
        float usage;
        // The cases cover truncation below one (2 at 25), a share over 100 (4 at 250) and a
        // negative share (8 at -10).
        int count;
    } cases[] = {{2, 25, 1}, {4, 75, 3}, {4, 100, 4}, {4, 250, 4}, {8, -10, 1}, {1, 100, 1}, {16, 50, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(c.count, GetGIWorkerThreadCount(c.processors, c.usage)) << c.processors << " " << c.usage;
}

TEST(HLRTThreadGroup, StartingTwiceLeavesExactlyItsWorkers)
{
    LogCapture log;
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    EXPECT_EQ(3, group->GetNumThreads());
    group->StopThreads(); // never started: nothing to do
    EXPECT_EQ(0, group->GetRunningThreadCount());
    group->StartThreads();
    // The second start must replace the first three workers; if they were left running, the count
    // by name would settle at 6.
    group->StartThreads();
    EXPECT_EQ(3, group->GetRunningThreadCount());
    EXPECT_EQ(3, WaitForWorkerThreads(3));
    EXPECT_NE(std::string::npos, log.ConsoleText().find("Setting up 3 worker threads for Enlighten.\n"));
    group->Release();
    // No waiting here: Release returns only after each worker has exited.
    EXPECT_EQ(0, CountWorkerThreads());
}

// Every task of a stage runs once, spread over the workers; a stage with no tasks still returns
// once every worker has looked.
TEST(HLRTThreadGroup, ExecuteRunsEveryTaskOnceAndReturnsWhenAllWorkersAreDone)
{
    LogCapture log;
    HLRTThreadGroup group(2);
    group.StartThreads();
    Processors processors(2);

    // Sized once and value-initialized to zero; atomics cannot be moved, so this vector must not
    // grow.
    std::vector<std::atomic<int>> runs(64);
    std::vector<Enlighten::WorkerTask> tasks(64);
    struct Context
    {
        std::atomic<int>* counter;
    };
    // Full size from the start, so the addresses stored in the tasks stay valid.
    std::vector<Context> contexts(64);
    for (int i = 0; i < 64; ++i)
    {
        contexts[i].counter = &runs[i];
        tasks[i] = Enlighten::WorkerTask{[](void* user, int) { static_cast<Context*>(user)->counter->fetch_add(1); },
                                         &contexts[i]};
    }
    // The same 64 tasks run in three stages: each counter ends at 3, while GetTasksDone reads 64
    // after each stage because it counts per stage.
    for (int stage = 0; stage < 3; ++stage)
    {
        processors.worker.BeginStage(tasks.data(), int(tasks.size()));
        group.Execute(processors.records.data(), "Enlighten Solvers");
        EXPECT_EQ(64, processors.worker.GetTasksDone());
    }
    for (const std::atomic<int>& r : runs)
        EXPECT_EQ(3, r.load());

    processors.worker.BeginStage(nullptr, 0);
    group.Execute(processors.records.data(), "Enlighten Input Lighting");
    EXPECT_EQ(0, processors.worker.GetTasksDone());
    group.StopThreads();
    EXPECT_EQ(0, group.GetRunningThreadCount());
}

// A stop query that answers true ends a worker's run after the task it just ran.
TEST(HLRTThreadGroup, AStopQueryEndsTheRunEarly)
{
    LogCapture log;
    struct StopAtOnce : Enlighten::IStopQuery
    {
        bool ShouldStop() override { return true; }
    } stop;
    // Not stopped explicitly: the group's destructor does it, after the tasks and processors
    // declared later are gone. That works because the worker is parked once Execute has returned.
    HLRTThreadGroup group(1);
    group.StartThreads();
    Processors processors(1);
    processors.records[0].stopQuery = &stop;
    std::vector<Enlighten::WorkerTask> tasks(5, Enlighten::WorkerTask{[](void*, int) {}, nullptr});
    processors.worker.BeginStage(tasks.data(), 5);
    group.Execute(processors.records.data(), "Enlighten Solvers");
    // One rather than zero, since the query is asked only after a step has run; the other four
    // tasks stay undone.
    EXPECT_EQ(1, processors.worker.GetTasksDone());
}
