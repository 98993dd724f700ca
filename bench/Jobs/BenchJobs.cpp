// Job scheduling overhead of the engine's job system against oneTBB, measured in the same run
// with the same number of threads (one worker per CPU but one, plus the main thread):
//   - scheduling one empty job and waiting for it (task_group run + wait);
//   - 10,000 single jobs, each its own group and fence, then waiting for all (10,000 task_group
//     tasks and one wait);
//   - a parallel loop over 10,000 small items cut into block ranges by the engine's loop sizing
//     (parallel_for over the same items).
#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <vector>

namespace
{
const int kItemCount = 10000;
const int kSingleJobCount = 10000;
// Items per job below which a loop is not cut further.
const int kMinItemsPerJob = 64;

void EmptyJob(void*, UInt32) {}

void ScaleItem(float* items, int index)
{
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

void BM_Tbb_TaskGroupRunWait(benchmark::State& state)
{
    tbb::task_group group;
    for (auto _ : state)
    {
        group.run([] {});
        group.wait();
    }
}
BENCHMARK(BM_Tbb_TaskGroupRunWait);

void BM_JobSystem_10000SingleJobs(benchmark::State& state)
{
    std::vector<JobFence> fences(kSingleJobCount);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            ScheduleJob(fence, EmptyJob, nullptr);
        for (JobFence& fence : fences)
            SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kSingleJobCount);
}
BENCHMARK(BM_JobSystem_10000SingleJobs)->Unit(benchmark::kMicrosecond);

void BM_Tbb_TaskGroup10000Tasks(benchmark::State& state)
{
    tbb::task_group group;
    for (auto _ : state)
    {
        for (int i = 0; i < kSingleJobCount; ++i)
            group.run([] {});
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kSingleJobCount);
}
BENCHMARK(BM_Tbb_TaskGroup10000Tasks)->Unit(benchmark::kMicrosecond);

struct ForEachData
{
    BlockRange ranges[kMaxJobsPerLoop];
    float* items;
};

void ScaleRange(void* userData, UInt32 index)
{
    ForEachData* data = static_cast<ForEachData*>(userData);
    const BlockRange& range = data->ranges[index];
    for (int i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        ScaleItem(data->items, i);
}

void BM_JobSystem_ForEach10000Items(benchmark::State& state)
{
    std::vector<float> items(kItemCount, 1.0f);
    ForEachData data;
    data.items = items.data();
    for (auto _ : state)
    {
        JobFence fence;
        const int jobs = ConfigureBlockRangesWithMinIndices(data.ranges, kItemCount, kMinItemsPerJob);
        ScheduleJobForEach(fence, ScaleRange, &data, jobs, nullptr);
        SyncFence(fence);
    }
    benchmark::DoNotOptimize(items.data());
    state.SetItemsProcessed(state.iterations() * kItemCount);
}
BENCHMARK(BM_JobSystem_ForEach10000Items)->Unit(benchmark::kMicrosecond);

void BM_Tbb_ParallelFor10000Items(benchmark::State& state)
{
    std::vector<float> items(kItemCount, 1.0f);
    float* data = items.data();
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<int>(0, kItemCount), [data](const tbb::blocked_range<int>& range) {
            for (int i = range.begin(); i < range.end(); ++i)
                ScaleItem(data, i);
        });
    }
    benchmark::DoNotOptimize(items.data());
    state.SetItemsProcessed(state.iterations() * kItemCount);
}
BENCHMARK(BM_Tbb_ParallelFor10000Items)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    RuntimeInitialize();
    CreateJobSystem();
    // The same threads on both sides: the job system's workers and the main thread.
    tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                size_t(std::max(GetJobQueueThreadCount(), 0) + 1));
    const int result =
        RunBenchmarksWithRatios(argc, argv,
                                {
                                    {"BM_JobSystem_ScheduleSyncEmptyJob", "BM_Tbb_TaskGroupRunWait", 3.0},
                                    {"BM_JobSystem_10000SingleJobs", "BM_Tbb_TaskGroup10000Tasks", 1.0},
                                    {"BM_JobSystem_ForEach10000Items", "BM_Tbb_ParallelFor10000Items", 2.0},
                                });
    DestroyJobSystem();
    RuntimeCleanup();
    return result;
}
