#pragma once
// The engine's global job queue ("Orvex Job System", workers named "Worker Thread"): one worker
// per CPU the process may run on but one, at most 128; the environment variable ORVEX_JOB_WORKERS
// sets another count from 0 (every job runs on the thread that waits for it) to 128, so that a run
// can have fewer or more workers than the machine has processors. Every scheduling call here goes to it; see JobQueue
// for what the calls do. It exists between CreateJobSystem (engine start) and DestroyJobSystem (engine cleanup, after
// the background queue was shut down).
//
//   JobFence fence;
//   ScheduleJobForEach(fence, CullRange, &data, jobCount, CombineCulling);
//   ...                        // other main-thread work meanwhile
//   SyncFence(fence);          // runs jobs while it waits

#include "Runtime/Core/Jobs/JobFence.h"

class JobQueue;
struct JobListItem;

void CreateJobSystem();
// The worker count CreateJobSystem gives the queue; a malformed ORVEX_JOB_WORKERS is warned of and
// gives the count of the processors.
int ConfiguredJobWorkerCount();
void DestroyJobSystem();
// Null outside the job system's life.
JobQueue* GetJobQueue();
int GetJobQueueThreadCount();
// See JobQueue::GetCurrentThreadNumber; 0 without a job system.
int GetJobQueueCurrentThreadNumber();

void ScheduleJob(JobFence& fence, JobFunc* job, void* userData, int flags = kJobModeQueued);
void ScheduleJobDepends(JobFence& fence, JobFunc* job, void* userData, const JobFence& dependency,
                        int flags = kJobModeQueued);
void ScheduleJobForEach(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine,
                        int flags = kJobModeQueued);
void ScheduleJobForEachDepends(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine,
                               const JobFence& dependency, int flags = kJobModeQueued);
void ScheduleJobList(JobFence& fence, const JobListItem* jobs, int count, int flags = kJobModeQueued);
void ScheduleJobListDepends(JobFence& fence, const JobListItem* jobs, int count, const JobFence& dependency,
                            int flags = kJobModeQueued);

void SyncFence(JobFence& fence);
bool IsFenceDone(const JobFence& fence);
inline void ClearFenceWithoutSync(JobFence& fence)
{
    fence.Clear();
}

// Lets the caller run one ready job or release one queued group; false without a job system or
// when there was nothing to do.
bool ExecuteOneJobQueueJob();
