#pragma once
// Sorting of script lists in place. The comparison is script code: it may be inconsistent, raise,
// or allocate (and so collect). Elements therefore only ever swap places inside the list's own
// storage (never pass through a buffer the collector does not see), and no walk relies on the
// comparison to stop at the list's ends. The order of equal elements is not kept.

#include "Platform/Kestro/List.h"

#include <cstdint>
#include <utility>

namespace OrvexEngine
{
namespace UI
{
namespace ListSorting
{
// compare(a, b) < 0 when a comes first.
template<typename T, typename Compare>
void SortRange(T* items, std::int32_t count, Compare&& compare)
{
    using std::swap;
    if (count < 2)
        return;
    if (count <= 16)
    {
        for (std::int32_t i = 1; i < count; ++i)
            for (std::int32_t j = i; j > 0 && compare(items[j], items[j - 1]) < 0; --j)
                swap(items[j], items[j - 1]);
        return;
    }
    // Heap sort: the largest element goes to the end, the heap shrinks by one.
    auto siftDown = [&](std::int32_t root, std::int32_t end) {
        for (;;)
        {
            std::int32_t child = 2 * root + 1;
            if (child >= end)
                return;
            if (child + 1 < end && compare(items[child], items[child + 1]) < 0)
                ++child;
            if (!(compare(items[root], items[child]) < 0))
                return;
            swap(items[root], items[child]);
            root = child;
        }
    };
    for (std::int32_t start = count / 2 - 1; start >= 0; --start)
        siftDown(start, count);
    for (std::int32_t end = count - 1; end > 0; --end)
    {
        swap(items[0], items[end]);
        siftDown(0, end);
    }
}

template<typename T, typename Compare>
void SortList(Kestro::ListRef<T> list, Compare&& compare)
{
    const std::int32_t count = list.Count();
    if (count < 2)
        return;
    SortRange(static_cast<T*>(list->GetValueAddress(0)), count, compare);
}
} // namespace ListSorting
} // namespace UI
} // namespace OrvexEngine
