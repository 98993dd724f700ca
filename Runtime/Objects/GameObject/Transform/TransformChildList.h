#pragma once
// A transform's children in sibling order. Children mostly leave from either end of the list (a
// subtree destroyed child by child, a script letting the children go one by one in order) and
// join at either end (a child added, one moved to the first place): both ends take constant time,
// so emptying a list of n children one at a time is linear in n. The room before the first child
// is given back once it outgrows the children.
//
// Every change of a list gives it a new version, one no other list of the process had within the
// last 2^32 changes of lists (a list made at the address of a freed one does not start with the
// freed one's): a walk that kept what it found below a transform knows it is still true while the
// version stays. So the list hands out no writable entry; set replaces one.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <atomic>
#include <cstddef>

class Transform;

class TransformChildList
{
public:
    typedef Transform* const* iterator;
    typedef Transform* const* const_iterator;

    explicit TransformChildList(MemoryLabel label) : m_Version(NewVersion()), m_Items(label) {}

    const_iterator begin() const { return m_Items.begin() + m_Front; }
    const_iterator end() const { return m_Items.end(); }
    size_t size() const { return m_Items.size() - m_Front; }
    bool empty() const { return size() == 0; }
    Transform* operator[](size_t index) const { return m_Items[m_Front + index]; }
    Transform* back() const { return m_Items.back(); }
    UInt32 version() const { return m_Version; }

    void set(size_t index, Transform* child)
    {
        m_Items[m_Front + index] = child;
        m_Version = NewVersion();
    }
    void push_back(Transform* child)
    {
        m_Items.push_back(child);
        m_Version = NewVersion();
    }
    // Before the child at place (the end for place == end()).
    void insert(const_iterator place, Transform* child)
    {
        m_Version = NewVersion();
        if (place == begin() && m_Front > 0)
        {
            m_Items[--m_Front] = child;
            return;
        }
        m_Items.insert(place, child);
    }
    void erase(const_iterator place)
    {
        m_Version = NewVersion();
        if (place == begin())
        {
            ++m_Front;
            if (m_Front == m_Items.size())
                clear();
            else if (m_Front > size() && m_Front >= kCompactAfter)
                Compact();
            return;
        }
        m_Items.erase(place);
    }
    void clear()
    {
        m_Items.clear();
        m_Front = 0;
        m_Version = NewVersion();
    }
    // Keeps the first count children (count not above size()).
    void resize(size_t count)
    {
        m_Items.resize(m_Front + count);
        m_Version = NewVersion();
    }

private:
    static UInt32 NewVersion()
    {
        static std::atomic<UInt32> s_Versions{0};
        return s_Versions.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // Room before the first child below this is kept: a small list moves nothing.
    static const size_t kCompactAfter = 16;

    void Compact()
    {
        const size_t count = size();
        for (size_t i = 0; i < count; ++i)
            m_Items[i] = m_Items[m_Front + i];
        m_Items.resize(count);
        m_Front = 0;
    }

    // First, so that it sits beside what the transform keeps before its list.
    UInt32 m_Version;
    dynamic_array<Transform*> m_Items;
    size_t m_Front = 0;
};
