#pragma once
// A transform's children in sibling order. Children mostly leave from either end of the list (a
// subtree destroyed child by child, a script letting the children go one by one in order) and
// join at either end (a child added, one moved to the first place): both ends take constant time,
// so emptying a list of n children one at a time is linear in n. The room before the first child
// is given back once it outgrows the children.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <cstddef>

class Transform;

class TransformChildList
{
public:
    typedef Transform** iterator;
    typedef Transform* const* const_iterator;

    explicit TransformChildList(MemoryLabel label) : m_Items(label) {}

    iterator begin() { return m_Items.begin() + m_Front; }
    iterator end() { return m_Items.end(); }
    const_iterator begin() const { return m_Items.begin() + m_Front; }
    const_iterator end() const { return m_Items.end(); }
    size_t size() const { return m_Items.size() - m_Front; }
    bool empty() const { return size() == 0; }
    Transform*& operator[](size_t index) { return m_Items[m_Front + index]; }
    Transform* operator[](size_t index) const { return m_Items[m_Front + index]; }
    Transform* back() const { return m_Items.back(); }

    void push_back(Transform* child) { m_Items.push_back(child); }
    // Before the child at place (the end for place == end()).
    void insert(iterator place, Transform* child)
    {
        if (place == begin() && m_Front > 0)
        {
            m_Items[--m_Front] = child;
            return;
        }
        m_Items.insert(place, child);
    }
    void erase(iterator place)
    {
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
    }
    // Keeps the first count children (count not above size()).
    void resize(size_t count) { m_Items.resize(m_Front + count); }

private:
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

    dynamic_array<Transform*> m_Items;
    size_t m_Front = 0;
};
