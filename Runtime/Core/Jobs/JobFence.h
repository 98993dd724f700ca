#pragma once
// The handle of a scheduled job group, and the types of scheduling calls.
//
// A fence names a group and the version the group reaches when it is done; an empty fence (no
// group) counts as done. Fences are copied by value, and a fence kept after its group was
// recycled stays done because versions only grow.

#include "Runtime/Core/Kernel/BaseTypes.h"

struct JobGroup;

struct JobFence
{
    JobGroup* group = nullptr;
    UInt64 id = 0;

    bool IsEmpty() const { return group == nullptr; }
    void Clear() { group = nullptr; }
};

// A job: called with its user data and, for the jobs of a parallel loop, the loop index.
typedef void JobFunc(void* userData, UInt32 index);
// Called once with the user data after the last job of a parallel loop finished.
typedef void JobCombineFunc(void* userData);

// Scheduling flags: a mode, optionally with kJobNoImplicitDependency.
enum JobScheduleFlags
{
    // The group waits in the group queue until a worker (or a thread that waits for it) releases it.
    kJobModeQueued = 0,
    // The scheduling thread releases the jobs to the workers at once.
    kJobModeImmediate = 1,
    // Groups have no implicit dependency in this engine; the flag is accepted and changes nothing.
    kJobNoImplicitDependency = 2,
    // The group runs on the main thread only (JobQueue::ExecuteMainThreadJob); one-job groups only.
    kJobModeMainThread = 4,
};
