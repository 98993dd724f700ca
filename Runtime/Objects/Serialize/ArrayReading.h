#pragma once
// Reading arrays whose element count comes from data. The readers check a count against the bytes
// left: every element takes at least its smallest stored size, and all of them together may take
// at most kArrayMemoryPerStoredByte times those bytes in memory. The elements are then read in
// steps that double, so a count that the data does not back costs at most about twice the memory
// of what was really read: reading stops at the step in which the data ran out.
//   if (GetStoredBytesNeeded(count, minimumSize, sizeof(Element)) > bytesLeft) count = 0;
//   ReadElementsInSteps(data, count, reader, [&](Element& element) { Transfer(element, "data"); });

#include "Runtime/Objects/Serialize/CachedBlockReader.h"

#include <algorithm>
#include <cstddef>

constexpr size_t kFirstArrayReadStep = 64;
// Memory an array's elements may take per byte of data left (strings take 32 bytes for their 4),
// and the memory any array may take whatever the data (arrays of elements stored in no bytes).
constexpr UInt64 kArrayMemoryPerStoredByte = 8;
constexpr UInt64 kArrayMemorySlack = 64 * 1024;

// The fewest bytes of data that count elements, each taking elementMemory bytes in memory, must
// come from to be believed.
inline UInt64 GetStoredBytesNeeded(UInt64 count, UInt64 minimumStoredSize, UInt64 elementMemory)
{
    const UInt64 memory = count * elementMemory;
    const UInt64 forMemory = memory > kArrayMemorySlack ? (memory - kArrayMemorySlack + kArrayMemoryPerStoredByte - 1) /
                                                              kArrayMemoryPerStoredByte
                                                        : 0;
    return std::max(count * std::max<UInt64>(minimumStoredSize, 1), forMemory);
}

// Elements already in the container keep their values for what the data does not set; the
// container ends with the elements read (count of them, unless the data ran out first).
template<typename Container, typename ReadElement>
void ReadElementsInSteps(Container& data, size_t count, const CachedBlockReader& reader, ReadElement readElement)
{
    if (data.size() > count)
        data.resize(count);
    size_t done = 0;
    while (done < count)
    {
        const size_t step = std::min(count - done, std::max(kFirstArrayReadStep, done));
        if (data.size() < done + step)
            data.resize(done + step);
        for (size_t i = done; i < done + step; ++i)
            readElement(data[i]);
        done += step;
        if (reader.IsEndOfData())
            break;
    }
    if (data.size() > done)
        data.resize(done);
}
