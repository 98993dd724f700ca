#pragma once
// The render loops' sort of draw records on the job system: an introsort (median-of-three pivots,
// the median of three medians for ranges of 66 records or more, insertion sort for ranges of 31 or
// fewer, heapsort once the depth budget runs out) run as one job, which hands partitions of 32
// records or more to further jobs while job slots remain (floor(log2 n) - 5 of them, 0 to 4) and
// waits for them before it ends. Without a job system the sort runs at once on the caller.
//
//   ParallelSort<ForwardPassItem, OpaqueOrder> sort(items.data(), int(items.size()), OpaqueOrder{...});
//   sort.Schedule();
//   ...                          // other main-thread work meanwhile
//   sort.Wait();                 // the records are in order
//
// The sorter must outlive the sort: Wait (or the destructor) waits for it.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <algorithm>
#include <atomic>
#include <utility>

// How many job slots a sort of `count` records may use.
inline int ParallelSortSlotCount(int count)
{
    int log2 = 0;
    while (count > 1)
    {
        count >>= 1;
        ++log2;
    }
    return std::clamp(log2 - 5, 0, 4);
}

template<typename T, typename Less>
class ParallelSort
{
public:
    enum
    {
        kInsertionSortLimit = 31,
        kJobRangeMinimum = 32,
        kNintherMinimum = 66,
        kMaxSlots = 4,
    };

    ParallelSort(T* items, int count, Less less)
        : m_Items(items), m_Count(count), m_Less(less), m_SlotLimit(ParallelSortSlotCount(count)), m_SlotsUsed(0)
    {
    }
    ~ParallelSort() { Wait(); }
    ParallelSort(const ParallelSort&) = delete;
    ParallelSort& operator=(const ParallelSort&) = delete;

    // Starts the sort (or, without a job system, sorts now).
    void Schedule()
    {
        if (GetJobQueue() == nullptr || m_Count <= kInsertionSortLimit)
        {
            m_SlotLimit = 0;
            SortRange(0, m_Count, m_Count);
            return;
        }
        ScheduleJob(m_Fence, &SortJob, this);
    }

    void Wait()
    {
        if (!m_Fence.IsEmpty())
            SyncFence(m_Fence);
        m_Fence.Clear();
    }

    // How many partitions went to jobs of their own (for tests).
    int GetSlotsUsed() const { return std::min(m_SlotsUsed.load(), m_SlotLimit); }

private:
    struct Range
    {
        ParallelSort* sort;
        int begin;
        int end;
        int budget;
    };

    // The whole sort: its own part, then the parts handed to slots, which it waits for.
    static void SortJob(void* userData, UInt32)
    {
        ParallelSort& sort = *static_cast<ParallelSort*>(userData);
        sort.SortRange(0, sort.m_Count, sort.m_Count);
        // A slot's job may claim later slots; each is claimed before the job that claims it ends.
        for (int slot = 0; slot < std::min(sort.m_SlotsUsed.load(), sort.m_SlotLimit); ++slot)
        {
            SyncFence(sort.m_SlotFences[slot]);
            sort.m_SlotFences[slot].Clear();
        }
    }

    static void SlotJob(void* userData, UInt32)
    {
        const Range& range = *static_cast<Range*>(userData);
        range.sort->SortRange(range.begin, range.end, range.budget);
    }

    bool Less3(int a, int b) const { return m_Less(m_Items[a], m_Items[b]); }

    // The index of the median of the three records.
    int Median(int a, int b, int c) const
    {
        if (Less3(a, b))
            return Less3(b, c) ? b : (Less3(a, c) ? c : a);
        return Less3(a, c) ? a : (Less3(b, c) ? c : b);
    }

    void InsertionSort(int begin, int end)
    {
        for (int i = begin + 1; i < end; ++i)
        {
            T value = std::move(m_Items[i]);
            int j = i;
            for (; j > begin && m_Less(value, m_Items[j - 1]); --j)
                m_Items[j] = std::move(m_Items[j - 1]);
            m_Items[j] = std::move(value);
        }
    }

    void HeapSort(int begin, int end)
    {
        std::make_heap(m_Items + begin, m_Items + end, m_Less);
        std::sort_heap(m_Items + begin, m_Items + end, m_Less);
    }

    // Moves the pivot to `begin` and partitions the rest around it; the first index of the upper
    // part. The other sampled records stay in the range and stop both scans.
    int Partition(int begin, int end)
    {
        const int n = end - begin;
        int pivot;
        if (n >= kNintherMinimum)
        {
            const int step = n / 8;
            const int a = Median(begin + 1, begin + 1 + step, begin + 1 + 2 * step);
            const int b = Median(begin + n / 2 - step, begin + n / 2, begin + n / 2 + step);
            const int c = Median(end - 1 - 2 * step, end - 1 - step, end - 1);
            pivot = Median(a, b, c);
        }
        else
            pivot = Median(begin + 1, begin + n / 2, end - 1);
        std::swap(m_Items[begin], m_Items[pivot]);
        const T& value = m_Items[begin];
        int left = begin + 1;
        int right = end;
        for (;;)
        {
            while (m_Less(m_Items[left], value))
                ++left;
            --right;
            while (m_Less(value, m_Items[right]))
                --right;
            if (left >= right)
                return left;
            std::swap(m_Items[left], m_Items[right]);
            ++left;
        }
    }

    void SortRange(int begin, int end, int budget)
    {
        while (end - begin > kInsertionSortLimit)
        {
            if (budget <= 0)
            {
                HeapSort(begin, end);
                return;
            }
            budget = budget / 4 + budget / 2;
            const int cut = Partition(begin, end);
            // The upper part to a job when a slot is free, else the smaller part sorted here first.
            if (end - cut >= kJobRangeMinimum && m_SlotsUsed.load() < m_SlotLimit)
            {
                const int slot = m_SlotsUsed.fetch_add(1);
                if (slot < m_SlotLimit)
                {
                    m_Ranges[slot] = {this, cut, end, budget};
                    ScheduleJob(m_SlotFences[slot], &SlotJob, &m_Ranges[slot]);
                    end = cut;
                    continue;
                }
            }
            if (cut - begin < end - cut)
            {
                SortRange(begin, cut, budget);
                begin = cut;
            }
            else
            {
                SortRange(cut, end, budget);
                end = cut;
            }
        }
        InsertionSort(begin, end);
    }

    T* m_Items;
    int m_Count;
    Less m_Less;
    int m_SlotLimit;
    std::atomic<int> m_SlotsUsed;
    JobFence m_Fence;
    JobFence m_SlotFences[kMaxSlots];
    Range m_Ranges[kMaxSlots];
};
