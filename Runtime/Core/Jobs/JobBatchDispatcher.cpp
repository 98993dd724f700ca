/*
 * Builds one-job groups that are ready to run but chained privately through their queue nodes,
 * until KickJobs appends the whole chain to the group queue. The fence is valid before that, so a
 * waiter may run a group while it is still in the chain.
 */
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobRecords.h"
#include "Runtime/Core/Jobs/JobSystem.h"

JobBatchDispatcher::JobBatchDispatcher(int flags, int batchSize) : JobBatchDispatcher(*GetJobQueue(), flags, batchSize)
{
}

JobBatchDispatcher::JobBatchDispatcher(JobQueue& queue, int, int batchSize)
    : m_Queue(queue), m_First(nullptr), m_Last(nullptr), m_BatchSize(batchSize), m_BatchedJobs(0)
{
    if (m_BatchSize == kBatchPerWorker)
        m_BatchSize = queue.GetWorkerCount() > 0 ? queue.GetWorkerCount() : 1;
}

void JobBatchDispatcher::ScheduleJobDepends(JobFence& fence, JobFunc* job, void* userData, const JobFence& dependency)
{
    // Copied before PrepareFence, which clears the fence and may be given the dependency itself.
    JobFence dependsOn = dependency;
    m_Queue.PrepareFence(fence);
    JobGroup* group = m_Queue.CreateGroup(1, dependsOn);
    group->firstEntry.Set(job, userData, 0);
    group->mode.store(kJobModeQueued);
    // Keeps a group that finishes before the kick from being recycled while the chain still points
    // to it.
    group->count.fetch_or(kJobQueuedReference);
    group->queueNode->SetNext(nullptr);
    if (m_Last != nullptr)
        m_Last->queueNode->SetNext(group->queueNode);
    else
        m_First = group;
    m_Last = group;
    fence.group = group;
    // The tag moves on by one when the group starts running and by one more when it is done.
    fence.id = group->jobList.Tag() + 2;
    ++m_BatchedJobs;
    if (m_BatchSize != kUnlimitedBatch && m_BatchedJobs >= m_BatchSize)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_First == nullptr || m_BatchedJobs == 0)
        return;
    // Groups waited on meanwhile ran already; only the others need workers.
    UInt32 jobCount = 0;
    for (AtomicNode* node = m_First->queueNode; node != nullptr; node = node->Next())
        jobCount += GroupOfNode(node)->PendingJobCount();
    // Finished groups go along too: whoever dequeues them drops their queued reference.
    m_Queue.EnqueueGroups(m_First->queueNode, m_Last->queueNode, jobCount);
    m_First = nullptr;
    m_Last = nullptr;
    m_BatchedJobs = 0;
}
