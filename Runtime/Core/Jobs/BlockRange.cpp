/*
 * Works out how many jobs a loop gets and which items each job takes, writing into arrays the
 * caller owns. The job count feeds ConfigureBlockRanges, which may need fewer ranges, so its
 * return value is the number to schedule. AddListToJobRanges keeps its position in the split
 * between calls, so one series of lists must share the same split, arrays and rangeCount.
 */
#include "Runtime/Core/Jobs/BlockRange.h"

#include "Runtime/Core/Jobs/JobSystem.h"

#include <algorithm>

int CalculateJobCountWithMinIndices(int count, int minIndicesPerJob)
{
    return CalculateJobCountWithMinIndices(count, minIndicesPerJob, GetJobQueueThreadCount());
}

int CalculateJobCountWithMinIndices(int count, int minIndicesPerJob, int workerCount)
{
    // Tested before the count: an empty loop without workers still gets 1 here, and
    // ConfigureBlockRanges then makes 0 ranges of it.
    if (workerCount <= 0)
        return 1;
    if (count <= 0)
        return 0;
    // Needs minIndicesPerJob above 0. Rounds up: 100 items at 64 give 163 / 64 = 2.
    int byItems = (count + minIndicesPerJob - 1) / minIndicesPerJob;
    return std::min({byItems, 2 * workerCount + 2, kMaxJobsPerLoop});
}

int ConfigureBlockRanges(BlockRange* ranges, int count, int jobCount)
{
    if (count <= 0 || jobCount <= 0)
        return 0;
    int perRange = (count + jobCount - 1) / jobCount;
    // Rounding perRange up can use the items up early: 9 items for 4 jobs give 3 per range, hence
    // 3 ranges.
    int rangeTotal = (count + perRange - 1) / perRange;
    for (int i = 0; i < rangeTotal; ++i)
    {
        ranges[i].startIndex = i * perRange;
        ranges[i].rangeSize = perRange;
        ranges[i].rangesTotal = rangeTotal;
    }
    ranges[rangeTotal - 1].rangeSize = count - (rangeTotal - 1) * perRange;
    return rangeTotal;
}

int ConfigureBlockRangesWithMinIndices(BlockRange* ranges, int count, int minIndicesPerJob)
{
    return ConfigureBlockRanges(ranges, count, CalculateJobCountWithMinIndices(count, minIndicesPerJob));
}

ListRanges AddListToJobRanges(JobListSplit& split, int listLength, BlockRange* ranges, int& rangeCount,
                              int* rangeToList)
{
    ListRanges added = {rangeCount, 0};
    for (int start = 0; start < listLength && split.capacity != 0;)
    {
        // Opens a job only when an item is left to place, so a list that exactly fills a job
        // leaves no empty one behind.
        if (split.placedInJob >= split.capacity)
        {
            JobListSplit::Job& job = split.jobs[++split.currentJob];
            job.firstRange = rangeCount;
            job.rangeCount = 0;
            split.placedInJob = 0;
        }
        int size = int(std::min<UInt32>(split.capacity - split.placedInJob, UInt32(listLength - start)));
        ranges[rangeCount].startIndex = start;
        ranges[rangeCount].rangeSize = size;
        rangeToList[rangeCount] = split.nextList;
        ++rangeCount;
        ++added.rangeCount;
        ++split.jobs[split.currentJob].rangeCount;
        split.placedInJob += UInt32(size);
        start += size;
    }
    // An empty list takes a number too, which keeps rangeToList in step with the order of calls.
    ++split.nextList;
    return added;
}
