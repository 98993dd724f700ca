#pragma once
// Collects one-job groups and hands them to the workers in batches: one enqueue and one round
// of wake-ups per batch instead of one per job. The destructor hands over what is left.
//
//   JobBatchDispatcher dispatcher;               // unlimited batch: kicked on destruction
//   for (Light& light : lights)
//       dispatcher.ScheduleJobDepends(light.fence, RenderShadows, &light, cullingFence);
//   dispatcher.KickJobs();

#include "Runtime/Core/Jobs/JobFence.h"

class JobQueue;

class JobBatchDispatcher
{
public:
    enum
    {
        kUnlimitedBatch = -1,
        // Replaced at construction by the worker count (at least 1).
        kBatchPerWorker = -2,
    };

    // On the global job queue.
    explicit JobBatchDispatcher(int flags = kJobModeQueued, int batchSize = kUnlimitedBatch);
    JobBatchDispatcher(JobQueue& queue, int flags, int batchSize);
    ~JobBatchDispatcher() { KickJobs(); }
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    // Adds a one-job group to the batch (an empty dependency means none); kicks the batch when
    // it reached the batch size. The fence works at once: waiting on it runs the job.
    void ScheduleJobDepends(JobFence& fence, JobFunc* job, void* userData, const JobFence& dependency);
    // Hands the batch to the workers.
    void KickJobs();

private:
    JobQueue& m_Queue;
    JobGroup* m_First;
    JobGroup* m_Last;
    int m_BatchSize;
    int m_BatchedJobs;
};
