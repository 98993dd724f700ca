#include "Runtime/Core/Jobs/JobFenceArray.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <new>

namespace JobFenceArrayDetail
{
// The owner's fence holds an array as its group pointer with this id, which no real fence has
// (real ids are group versions plus 2).
const UInt64 kArrayFenceId = 0;
const size_t kHeaderSize = (sizeof(JobFenceArray) + alignof(JobFence) - 1) & ~(alignof(JobFence) - 1);
}

JobFence* JobFenceArray::Fences()
{
    return reinterpret_cast<JobFence*>(reinterpret_cast<UInt8*>(this) + JobFenceArrayDetail::kHeaderSize);
}

JobFenceArray* JobFenceArray::FromOwner(const JobFence& owner)
{
    if (owner.group == nullptr || owner.id != JobFenceArrayDetail::kArrayFenceId)
        return nullptr;
    return reinterpret_cast<JobFenceArray*>(owner.group);
}

void JobFenceArray::Create(JobFence& owner, int capacity)
{
    // An array never synced would otherwise be taken for a group.
    SyncAll(owner, kJobModeQueued);
    SyncFence(owner);
    if (capacity <= 0)
        return;
    size_t bytes = JobFenceArrayDetail::kHeaderSize + sizeof(JobFence) * size_t(capacity);
    JobFenceArray* array = static_cast<JobFenceArray*>(ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    array->m_Capacity = capacity;
    array->m_Used = 0;
    JobFence* fences = array->Fences();
    for (int i = 0; i < capacity; ++i)
        new (&fences[i]) JobFence();
    owner.group = reinterpret_cast<JobGroup*>(array);
    owner.id = JobFenceArrayDetail::kArrayFenceId;
}

void JobFenceArray::ScheduleForEach(JobFence& owner, JobFunc* job, void* userData, int count,
                                    const JobFence& dependency, JobCombineFunc* combine, int flags)
{
    JobFenceArray* array = FromOwner(owner);
    if (array == nullptr || array->m_Used >= array->m_Capacity)
    {
        AssertMsg(false, "JobFenceArray::ScheduleForEach needs an array with room in its owner's fence.");
        return;
    }
    ScheduleJobForEachDepends(array->Fences()[array->m_Used], job, userData, count, combine, dependency, flags);
    ++array->m_Used;
}

void JobFenceArray::SyncAll(JobFence& owner, int flags)
{
    JobFenceArray* array = FromOwner(owner);
    if (array == nullptr)
        return;
    owner.Clear();
    JobFence first = array->m_Used > 0 ? array->Fences()[0] : JobFence();
    ScheduleJobDepends(owner, WaitAndFree, array, first, flags);
}

// Runs as a job: helps with the loops while it waits for them, then frees the array.
void JobFenceArray::WaitAndFree(void* userData, UInt32)
{
    JobFenceArray* array = static_cast<JobFenceArray*>(userData);
    for (int i = 0; i < array->m_Used; ++i)
        SyncFence(array->Fences()[i]);
    ORVEX_FREE(kMemTempJobAlloc, array);
}
