#pragma once
// One direction of the file numbers of a serialized file: file indices to the numbers under which
// the file refers to them, or back. Pairs kept sorted by key and found by binary search.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <algorithm>
#include <utility>

class FileNumberMap
{
public:
    FileNumberMap() : m_Pairs(kMemSerialization) {}

    // Adds the pair, or replaces the value of the key.
    void Set(SInt32 key, SInt32 value)
    {
        auto found = LowerBound(key);
        if (found != m_Pairs.end() && found->first == key)
            found->second = value;
        else
            m_Pairs.insert(found, std::make_pair(key, value));
    }

    // The value of the key, -1 when it has none.
    SInt32 Find(SInt32 key) const
    {
        auto found = LowerBound(key);
        return found != m_Pairs.end() && found->first == key ? found->second : -1;
    }

    void Clear() { m_Pairs.clear_dealloc(); }
    bool IsEmpty() const { return m_Pairs.empty(); }

private:
    typedef dynamic_array<std::pair<SInt32, SInt32>> Pairs;

    Pairs::const_iterator LowerBound(SInt32 key) const
    {
        return std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                                [](const std::pair<SInt32, SInt32>& pair, SInt32 k) { return pair.first < k; });
    }
    Pairs::iterator LowerBound(SInt32 key)
    {
        return std::lower_bound(m_Pairs.begin(), m_Pairs.end(), key,
                                [](const std::pair<SInt32, SInt32>& pair, SInt32 k) { return pair.first < k; });
    }

    Pairs m_Pairs;
};
