#pragma once
// A transform's children in sibling order. A child leaves in constant time from anywhere: each
// child keeps the place the list gave it, and its place becomes a gap; the gaps are closed up once
// they outnumber the children (each child moved once per closing, so letting n children go in any
// order is linear in n; gaps only before the first child close without touching the children). The child at an index is
// found directly while no gap lies between the children, and otherwise through a tree of counts over the places, built
// when first asked for (log n per lookup); so is a child's index. A child joins at the end, or into a gap just before
// the child it goes in front of (the first place after the first child left), in constant time;
// elsewhere the children after it move.
//
// A child's kept place is trusted only when the list holds the child there: a child listed in
// several lists (data read but not yet repaired) is found in the others by a search.
//
// Every change of a list gives it a new version, one no other list of the process had within the
// last 2^32 changes of lists (a list made at the address of a freed one does not start with the
// freed one's): a walk that kept what it found below a transform knows it is still true while the
// version stays. So the list hands out no writable entry; replace changes one.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <atomic>
#include <cstddef>
#include <iterator>

class Transform;

class TransformChildList
{
public:
    // The children in order (or, reversed, from the last one), passing over the gaps.
    template<bool Forward>
    class Iterator
    {
    public:
        typedef std::forward_iterator_tag iterator_category;
        typedef Transform* value_type;
        typedef std::ptrdiff_t difference_type;
        typedef Transform* const* pointer;
        typedef Transform* const& reference;

        Iterator() = default;
        Iterator(Transform* const* at, Transform* const* stop) : m_At(at), m_Stop(stop) { Settle(); }

        reference operator*() const { return Forward ? *m_At : *(m_At - 1); }
        Iterator& operator++()
        {
            m_At += Forward ? 1 : -1;
            Settle();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_At == other.m_At; }
        bool operator!=(const Iterator& other) const { return m_At != other.m_At; }

    private:
        void Settle()
        {
            while (m_At != m_Stop && **this == nullptr)
                m_At += Forward ? 1 : -1;
        }

        Transform* const* m_At = nullptr;
        Transform* const* m_Stop = nullptr;
    };
    typedef Iterator<true> const_iterator;
    typedef Iterator<false> const_reverse_iterator;

    explicit TransformChildList(MemoryLabel label) : m_Version(NewVersion()), m_Places(label), m_Counts(label) {}
    TransformChildList(const TransformChildList&) = delete;
    TransformChildList& operator=(const TransformChildList&) = delete;

    const_iterator begin() const { return const_iterator(m_Places.begin() + m_First, m_Places.end()); }
    const_iterator end() const { return const_iterator(m_Places.end(), m_Places.end()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(m_Places.end(), m_Places.begin() + m_First); }
    const_reverse_iterator rend() const
    {
        return const_reverse_iterator(m_Places.begin() + m_First, m_Places.begin() + m_First);
    }
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    // The child at the index (below size()).
    Transform* operator[](size_t index) const;
    Transform* back() const { return m_Places.back(); }
    // The child's index, -1 when it is not listed.
    int IndexOf(const Transform* child) const;
    bool Contains(const Transform* child) const { return FindPlace(child) != kNowhere; }
    UInt32 version() const { return m_Version; }

    void push_back(Transform* child);
    // The child joins before the one at the index (at the end when the index is size() or more).
    void insert(size_t index, Transform* child);
    // Takes one entry of the child out; false when it is not listed.
    bool erase(const Transform* child);
    // The entry of one child takes another; false when the first is not listed.
    bool replace(const Transform* listed, Transform* child);
    void clear();

private:
    static UInt32 NewVersion()
    {
        static std::atomic<UInt32> s_Versions{0};
        return s_Versions.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    static const size_t kNowhere = size_t(-1);
    // Gaps below this many are left open: a small list moves nothing.
    static const size_t kCloseGapsAfter = 16;

    size_t Gaps() const { return m_Places.size() - m_Count; }
    // True when every gap lies before the first child: indices then count from it directly.
    bool GapsOnlyBefore() const { return m_Places.size() - m_First == m_Count; }
    size_t FindPlace(const Transform* child) const;
    void Settle(Transform* child, size_t place);
    void CloseGaps();

    // The tree of counts (1-based: entry k counts the children in the places (k - lowest bit of
    // k, k]); empty while not built.
    void BuildCounts() const;
    void AddCount(size_t place, int delta);
    // The children in the first count places.
    size_t CountBefore(size_t count) const;
    size_t PlaceOfIndex(size_t index) const;

    // First, so that it sits beside what the transform keeps before its list.
    UInt32 m_Version;
    // Null where a child left.
    dynamic_array<Transform*> m_Places;
    mutable dynamic_array<UInt32> m_Counts;
    size_t m_Count = 0;
    // No child lies before this place.
    size_t m_First = 0;
    // A child keeps its place plus this (modulo 2^32): closing the gaps before the first child
    // moves the entries down and raises it, without touching the children.
    UInt32 m_Base = 0;
};
