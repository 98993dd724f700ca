#pragma once
// Sizing of parallel loops: how many jobs a loop gets and how its items split into ranges.
//
//   BlockRange ranges[16];
//   int jobs = ConfigureBlockRangesWithMinIndices(ranges, itemCount, 64);
//   ScheduleJobForEach(fence, ProcessRange, ranges, jobs, nullptr);   // job i takes ranges[i]

#include "Runtime/Core/Kernel/BaseTypes.h"

struct BlockRange
{
    int startIndex;
    int rangeSize;
    int rangesTotal;
};

// A loop is never cut into more jobs than this.
const int kMaxJobsPerLoop = 16;

// 1 without workers; else min(ceil(count / minIndicesPerJob), 2 * workers + 2, 16).
// The first form asks the global job queue for its worker count.
int CalculateJobCountWithMinIndices(int count, int minIndicesPerJob);
int CalculateJobCountWithMinIndices(int count, int minIndicesPerJob, int workerCount);

// Splits count items into at most jobCount ranges of equal size (the last takes the rest);
// returns the number of ranges, which may be below jobCount.
int ConfigureBlockRanges(BlockRange* ranges, int count, int jobCount);
// ranges must hold kMaxJobsPerLoop entries.
int ConfigureBlockRangesWithMinIndices(BlockRange* ranges, int count, int minIndicesPerJob);

// Spreads the items of several lists over jobs that take at most `capacity` items each: every
// job gets one or more ranges, each range within one list. Size it with
// jobs = CalculateJobCountWithMinIndices(total items, 256) and capacity = ceil(total / jobs);
// the range arrays then need room for jobs + lists entries.
struct JobListSplit
{
    struct Job
    {
        int firstRange;
        int rangeCount;
        int userWord; // the caller's
    };

    Job* jobs; // one per job
    UInt32 capacity;
    int currentJob = -1;
    UInt32 placedInJob = UInt32(-1); // the current job counts as full before the first list
    int nextList = 0;
};

struct ListRanges
{
    int firstRange;
    int rangeCount;
};

// Appends the ranges of the next list (rangeCount grows; rangeToList records each range's list)
// and returns where they are. The ranges' rangesTotal is left as it was.
ListRanges AddListToJobRanges(JobListSplit& split, int listLength, BlockRange* ranges, int& rangeCount,
                              int* rangeToList);
