/*
 * Checks the loop-sizing arithmetic against hand-computed tables, without scheduling any job. The
 * first two tests run independent rows through the job count and the even split. The last feeds
 * three lists through one JobListSplit, where each call continues from the state the previous one
 * left.
 */
#include "Runtime/Core/Jobs/BlockRange.h"

#include <gtest/gtest.h>

#include <vector>

TEST(BlockRange, JobCountFollowsItemsWorkersAndTheCap)
{
    struct Case
    {
        int count;
        int minIndices;
        int workers;
        int expected;
    };
    // The worker count is passed in, so the results don't depend on the global queue. 1000 items
    // at 64 make 1063 / 64 = 16 jobs by items; one worker lowers that to 2 * 1 + 2 = 4.
    const Case cases[] = {
        {1000, 64, 1, 4},  // 2 * workers + 2
        {1000, 64, 7, 16}, // the cap
        {1000, 64, 0, 1},  // no workers: one job
        {100, 64, 7, 2},   // by items
        {0, 64, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CalculateJobCountWithMinIndices(c.count, c.minIndices, c.workers))
            << c.count << " items, " << c.workers << " workers";
}

TEST(BlockRange, ConfigureBlockRangesSplitsEvenlyWithTheRestLast)
{
    struct Case
    {
        int count;
        int jobs;
        std::vector<std::vector<int>> ranges;
    };
    // Each inner triple is startIndex, rangeSize, rangesTotal. In the last row 3 items for 16 jobs
    // give one item per range and only 3 ranges.
    const Case cases[] = {
        {10, 4, {{0, 3, 4}, {3, 3, 4}, {6, 3, 4}, {9, 1, 4}}},
        {9, 4, {{0, 3, 3}, {3, 3, 3}, {6, 3, 3}}},
        {5, 1, {{0, 5, 1}}},
        {3, 16, {{0, 1, 3}, {1, 1, 3}, {2, 1, 3}}},
    };
    for (const Case& c : cases)
    {
        BlockRange ranges[kMaxJobsPerLoop];
        int count = ConfigureBlockRanges(ranges, c.count, c.jobs);
        // Stops the test on a mismatch, since the loop below indexes the expected ranges by the
        // returned count.
        ASSERT_EQ(int(c.ranges.size()), count) << c.count << " items in " << c.jobs << " jobs";
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(c.ranges[i], (std::vector<int>{ranges[i].startIndex, ranges[i].rangeSize, ranges[i].rangesTotal}))
                << c.count << " items in " << c.jobs << " jobs, range " << i;
        }
    }
}

// Lists of 5, 3 and 9 items over jobs of 4 items: ranges never cross a list or a job.
TEST(BlockRange, AddListToJobRangesFillsJobsAcrossLists)
{
    JobListSplit::Job jobs[5] = {};
    JobListSplit split;
    split.jobs = jobs;
    // 17 items at 4 per job need 5 jobs, and the 6 resulting ranges stay within the bound of jobs
    // + lists = 8.
    split.capacity = 4;
    BlockRange ranges[8] = {};
    int rangeToList[8] = {};
    int rangeCount = 0;

    ListRanges first = AddListToJobRanges(split, 5, ranges, rangeCount, rangeToList);
    ListRanges second = AddListToJobRanges(split, 3, ranges, rangeCount, rangeToList);
    ListRanges third = AddListToJobRanges(split, 9, ranges, rangeCount, rangeToList);

    EXPECT_EQ(0, first.firstRange);
    EXPECT_EQ(2, first.rangeCount);
    EXPECT_EQ(2, second.firstRange);
    EXPECT_EQ(1, second.rangeCount);
    EXPECT_EQ(3, third.firstRange);
    EXPECT_EQ(3, third.rangeCount);
    ASSERT_EQ(6, rangeCount);
    // Columns are startIndex, rangeSize and list number. startIndex restarts at 0 with each list
    // because it counts within the list.
    const int expected[6][3] = {{0, 4, 0}, {4, 1, 0}, {0, 3, 1}, {0, 4, 2}, {4, 4, 2}, {8, 1, 2}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(expected[i][0], ranges[i].startIndex) << "range " << i;
        EXPECT_EQ(expected[i][1], ranges[i].rangeSize) << "range " << i;
        EXPECT_EQ(expected[i][2], rangeToList[i]) << "range " << i;
    }
    // currentJob is an index, so 4 means five jobs were opened.
    EXPECT_EQ(4, split.currentJob);
    // Columns are firstRange and rangeCount. Job 1 has two ranges: the fifth item of the first
    // list and all 3 of the second fill its 4 places.
    const int expectedJobs[5][2] = {{0, 1}, {1, 2}, {3, 1}, {4, 1}, {5, 1}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expectedJobs[i][0], jobs[i].firstRange) << "job " << i;
        EXPECT_EQ(expectedJobs[i][1], jobs[i].rangeCount) << "job " << i;
    }
}
