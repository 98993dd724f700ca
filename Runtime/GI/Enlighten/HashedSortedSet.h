#pragma once
// A growable array of records whose first 16 bytes are a Hash128 key, sorted and de-duplicated
// lazily on the first read after a change, with a cached content hash (SpookyHash V2 of the keys
// in sorted order from a zero seed; zero for an empty set). Two sets are equal when their content
// hashes are. Main thread only.
//
//   HashedSortedSet<Hash128> wanted;
//   wanted.Add(hash);
//   if (wanted.GetContentHash() != current.GetContentHash()) ...

#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Hashing/SpookyHash.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <algorithm>

template<typename T>
inline const Hash128& HashedSortedSetKey(const T& record)
{
    static_assert(sizeof(T) >= sizeof(Hash128), "A record starts with its Hash128 key.");
    return *reinterpret_cast<const Hash128*>(&record);
}

template<typename T>
class HashedSortedSet
{
public:
    HashedSortedSet() : m_Records(kMemGI) {}

    void Add(const T& record)
    {
        m_Records.push_back(record);
        MarkChanged();
    }

    // Removes the record of the key; a key that is not there leaves the set as it was (sorted).
    void Remove(const Hash128& key)
    {
        Sort();
        auto found = std::lower_bound(m_Records.begin(), m_Records.end(), key,
                                      [](const T& record, const Hash128& k) { return HashedSortedSetKey(record) < k; });
        if (found == m_Records.end() || HashedSortedSetKey(*found) != key)
            return;
        *found = m_Records.back();
        m_Records.pop_back();
        MarkChanged();
    }

    // Appends another set's records (sorted first).
    void Append(HashedSortedSet& other)
    {
        other.Sort();
        for (const T& record : other.m_Records)
            m_Records.push_back(record);
        MarkChanged();
    }

    void Clear()
    {
        m_Records.clear_dealloc();
        MarkChanged();
    }

    void MarkChanged()
    {
        m_SortStale = true;
        m_HashStale = true;
    }

    const T* Find(const Hash128& key)
    {
        Sort();
        auto found = std::lower_bound(m_Records.begin(), m_Records.end(), key,
                                      [](const T& record, const Hash128& k) { return HashedSortedSetKey(record) < k; });
        return found != m_Records.end() && HashedSortedSetKey(*found) == key ? &*found : nullptr;
    }

    // The records in key order.
    const dynamic_array<T>& GetSorted()
    {
        Sort();
        return m_Records;
    }
    size_t Size()
    {
        Sort();
        return m_Records.size();
    }
    bool IsSortStale() const { return m_SortStale; }
    bool IsHashStale() const { return m_HashStale; }

    Hash128 GetContentHash()
    {
        Sort();
        if (m_HashStale)
        {
            m_ContentHash = Hash128();
            if (!m_Records.empty())
            {
                dynamic_array<Hash128> keys(kMemTempAlloc);
                keys.reserve(m_Records.size());
                for (const T& record : m_Records)
                    keys.push_back(HashedSortedSetKey(record));
                UInt64 hash1 = 0, hash2 = 0;
                SpookyHash::Hash128(keys.data(), keys.size() * sizeof(Hash128), &hash1, &hash2);
                for (int i = 0; i < 8; ++i)
                {
                    m_ContentHash.bytes[i] = UInt8(hash1 >> (8 * i));
                    m_ContentHash.bytes[8 + i] = UInt8(hash2 >> (8 * i));
                }
            }
            m_HashStale = false;
        }
        return m_ContentHash;
    }

private:
    void Sort()
    {
        if (!m_SortStale)
            return;
        std::sort(m_Records.begin(), m_Records.end(),
                  [](const T& a, const T& b) { return HashedSortedSetKey(a) < HashedSortedSetKey(b); });
        auto last = std::unique(m_Records.begin(), m_Records.end(),
                                [](const T& a, const T& b) { return HashedSortedSetKey(a) == HashedSortedSetKey(b); });
        m_Records.resize(size_t(last - m_Records.begin()));
        m_SortStale = false;
    }

    dynamic_array<T> m_Records;
    Hash128 m_ContentHash;
    bool m_SortStale = false;
    bool m_HashStale = false;
};

// (only in wanted, only in current), empty both when the content hashes are equal.
template<typename T>
void DiffHashedSortedSets(HashedSortedSet<T>& current, HashedSortedSet<T>& wanted, dynamic_array<Hash128>& onlyWanted,
                          dynamic_array<Hash128>& onlyCurrent)
{
    onlyWanted.clear();
    onlyCurrent.clear();
    if (current.GetContentHash() == wanted.GetContentHash())
        return;
    const dynamic_array<T>& a = current.GetSorted();
    const dynamic_array<T>& b = wanted.GetSorted();
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
    {
        const Hash128& ka = HashedSortedSetKey(a[i]);
        const Hash128& kb = HashedSortedSetKey(b[j]);
        if (ka == kb)
        {
            ++i;
            ++j;
        }
        else if (kb < ka)
            onlyWanted.push_back(HashedSortedSetKey(b[j++]));
        else
            onlyCurrent.push_back(HashedSortedSetKey(a[i++]));
    }
    for (; j < b.size(); ++j)
        onlyWanted.push_back(HashedSortedSetKey(b[j]));
    for (; i < a.size(); ++i)
        onlyCurrent.push_back(HashedSortedSetKey(a[i]));
}
