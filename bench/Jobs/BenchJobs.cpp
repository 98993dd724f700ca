// Job scheduling overhead of the engine's job system against a plain std::thread pool (a locked
// task queue with a condition variable), both with one worker per CPU but one:
//   - scheduling one empty job and waiting for it;
//   - a parallel loop over 10,000 small items, one job (task) per item.
#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Startup/RuntimeInitialize.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
const int kItemCount = 10000;

class BaselineThreadPool
{
public:
    explicit BaselineThreadPool(int workers)
    {
        for (int i = 0; i < workers; ++i)
            m_Threads.emplace_back([this] { WorkerLoop(); });
    }

    ~BaselineThreadPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_TaskAdded.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }

    void Submit(std::function<void()> task)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Tasks.push_back(std::move(task));
            ++m_Pending;
        }
        m_TaskAdded.notify_one();
    }

    void WaitAll()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_AllDone.wait(lock, [this] { return m_Pending == 0; });
    }

private:
    void WorkerLoop()
    {
        for (;;)
        {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_TaskAdded.wait(lock, [this] { return m_Quit || !m_Tasks.empty(); });
                if (m_Tasks.empty())
                    return;
                task = std::move(m_Tasks.front());
                m_Tasks.pop_front();
            }
            task();
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (--m_Pending == 0)
                m_AllDone.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_TaskAdded;
    std::condition_variable m_AllDone;
    std::deque<std::function<void()>> m_Tasks;
    int m_Pending = 0;
    bool m_Quit = false;
    std::vector<std::thread> m_Threads;
};

int WorkerCount()
{
    return std::max(QueryProcessorCount() - 1, 1);
}

void EmptyJob(void*, UInt32)
{
}

void ScaleItem(void* userData, UInt32 index)
{
    float* items = static_cast<float*>(userData);
    items[index] = items[index] * 1.0001f + 1.0f;
}

void BM_JobSystem_ScheduleSyncEmptyJob(benchmark::State& state)
{
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJob(fence, EmptyJob, nullptr);
        SyncFence(fence);
    }
}
BENCHMARK(BM_JobSystem_ScheduleSyncEmptyJob);

void BM_ThreadPool_SubmitWaitEmptyTask(benchmark::State& state)
{
    BaselineThreadPool pool(WorkerCount());
    for (auto _ : state)
    {
        pool.Submit([] {});
        pool.WaitAll();
    }
}
BENCHMARK(BM_ThreadPool_SubmitWaitEmptyTask);

void BM_JobSystem_ForEach10000Items(benchmark::State& state)
{
    std::vector<float> items(kItemCount, 1.0f);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, ScaleItem, items.data(), kItemCount, nullptr);
        SyncFence(fence);
    }
    benchmark::DoNotOptimize(items.data());
    state.SetItemsProcessed(state.iterations() * kItemCount);
}
BENCHMARK(BM_JobSystem_ForEach10000Items)->Unit(benchmark::kMicrosecond);

void BM_ThreadPool_ForEach10000Items(benchmark::State& state)
{
    BaselineThreadPool pool(WorkerCount());
    std::vector<float> items(kItemCount, 1.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kItemCount; ++i)
            pool.Submit([&items, i] { ScaleItem(items.data(), UInt32(i)); });
        pool.WaitAll();
    }
    benchmark::DoNotOptimize(items.data());
    state.SetItemsProcessed(state.iterations() * kItemCount);
}
BENCHMARK(BM_ThreadPool_ForEach10000Items)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RuntimeInitialize();
    CreateJobSystem();
    benchmark::RunSpecifiedBenchmarks();
    DestroyJobSystem();
    RuntimeCleanup();
    benchmark::Shutdown();
    return 0;
}
