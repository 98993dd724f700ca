/*
 * Owns one process-wide JobQueue behind free functions: scheduling calls pass their arguments on
 * to it, while creation takes its worker count from the environment or the processor count.
 * CreateJobSystem must come before the first scheduling call and DestroyJobSystem after the last.
 * The queue pointer is plain and unlocked, so neither may overlap with calls from other threads.
 * Scheduling asserts that the queue exists; the thread queries and ExecuteOneJobQueueJob answer 0
 * or false without one.
 */
#include "Runtime/Core/Jobs/JobSystem.h"

#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace JobSystemDetail
{
const int kMaxWorkerCount = 128;
JobQueue* s_JobQueue = nullptr;

JobQueue& Queue()
{
    AssertMsg(s_JobQueue != nullptr, "The job system is used before CreateJobSystem or after DestroyJobSystem.");
    return *s_JobQueue;
}
}

int ConfiguredJobWorkerCount()
{
    // For example, 8 processors give 7 workers, 1 gives none, and 200 are cut to 128.
    const int processors = std::min(QueryProcessorCount() - 1, JobSystemDetail::kMaxWorkerCount);
    const char* setting = std::getenv("ORVEX_JOB_WORKERS");
    if (setting == nullptr || *setting == '\0')
        return processors;
    char* end = nullptr;
    // strtol leaves errno alone on success, so an older error would make a valid setting fail the
    // test below.
    errno = 0;
    const long count = std::strtol(setting, &end, 10);
    // The whole text must be one number in range: "many" leaves end at the start, "2x" leaves it
    // at the x, and a number too big for long sets errno.
    if (errno == 0 && end != setting && *end == '\0' && count >= 0 && count <= JobSystemDetail::kMaxWorkerCount)
        return int(count);
    WarningString(FormatString("ORVEX_JOB_WORKERS needs a worker count from 0 to %d, not \"%.64s\"; the job system "
                               "has %d workers, one per processor but one.",
                               JobSystemDetail::kMaxWorkerCount, setting, processors));
    return processors;
}

void CreateJobSystem()
{
    // A second call keeps the existing queue and its worker count, even if the setting has changed
    // since.
    if (JobSystemDetail::s_JobQueue != nullptr)
        return;
    const int workers = ConfiguredJobWorkerCount();
    JobSystemDetail::s_JobQueue = ORVEX_NEW(JobQueue, kMemJobScheduler)(workers, "Worker Thread", "Orvex Job System");
}

void DestroyJobSystem()
{
    // The pointer is cleared only after the destructor returns; from then on CreateJobSystem can
    // make a new queue.
    ORVEX_DELETE(JobSystemDetail::s_JobQueue, kMemJobScheduler);
    JobSystemDetail::s_JobQueue = nullptr;
}

JobQueue* GetJobQueue()
{
    return JobSystemDetail::s_JobQueue;
}

int GetJobQueueThreadCount()
{
    return JobSystemDetail::s_JobQueue != nullptr ? JobSystemDetail::s_JobQueue->GetWorkerCount() : 0;
}

int GetJobQueueCurrentThreadNumber()
{
    return JobSystemDetail::s_JobQueue != nullptr ? JobSystemDetail::s_JobQueue->GetCurrentThreadNumber() : 0;
}

void ScheduleJob(JobFence& fence, JobFunc* job, void* userData, int flags)
{
    JobSystemDetail::Queue().ScheduleJob(fence, job, userData, flags);
}

void ScheduleJobDepends(JobFence& fence, JobFunc* job, void* userData, const JobFence& dependency, int flags)
{
    JobSystemDetail::Queue().ScheduleJobDepends(fence, job, userData, dependency, flags);
}

void ScheduleJobForEach(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine, int flags)
{
    JobSystemDetail::Queue().ScheduleJobForEach(fence, job, userData, count, combine, flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine,
                               const JobFence& dependency, int flags)
{
    JobSystemDetail::Queue().ScheduleJobForEachDepends(fence, job, userData, count, combine, dependency, flags);
}

void ScheduleJobList(JobFence& fence, const JobListItem* jobs, int count, int flags)
{
    JobSystemDetail::Queue().ScheduleJobList(fence, jobs, count, flags);
}

void ScheduleJobListDepends(JobFence& fence, const JobListItem* jobs, int count, const JobFence& dependency, int flags)
{
    JobSystemDetail::Queue().ScheduleJobListDepends(fence, jobs, count, dependency, flags);
}

void SyncFence(JobFence& fence)
{
    // An empty fence returns before Queue() can assert, so it can be synced without a job system.
    if (fence.IsEmpty())
        return;
    JobSystemDetail::Queue().SyncFence(fence);
}

bool IsFenceDone(const JobFence& fence)
{
    return JobQueue::IsFenceDone(fence);
}

bool ExecuteOneJobQueueJob()
{
    return JobSystemDetail::s_JobQueue != nullptr && JobSystemDetail::s_JobQueue->ExecuteOneJob();
}
