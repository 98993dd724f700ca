/*
 * Keeps the children in an array of places where null marks a gap, and translates between sibling
 * index and place. While the children form one unbroken run, that is plain arithmetic from
 * m_First; otherwise a lookup builds m_Counts, a Fenwick tree, which later changes update or drop.
 * A change draws a new version and must leave the places, m_Count, m_First and any built tree in
 * agreement before it returns.
 */
#include "Runtime/Objects/GameObject/Transform/TransformChildList.h"

#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <algorithm>

namespace
{
// For 12 (binary 1100) this gives 4, the number of places that tree entry 12 covers.
inline size_t LowestBit(size_t k)
{
    return k & (~k + 1);
}
} // namespace

size_t TransformChildList::FindPlace(const Transform* child) const
{
    if (child == nullptr)
        return kNowhere;
    // The unsigned subtraction wraps: a kept value of 3 with m_Base 5 becomes a huge number and
    // fails the size test.
    const size_t kept = UInt32(child->m_PlaceInFather - m_Base);
    if (kept < m_Places.size() && m_Places[kept] == child)
        return kept;
    for (size_t place = m_First; place < m_Places.size(); ++place)
    {
        if (m_Places[place] == child)
            return place;
    }
    return kNowhere;
}

void TransformChildList::Settle(Transform* child, size_t place)
{
    m_Places[place] = child;
    child->m_PlaceInFather = UInt32(place) + m_Base;
}

Transform* TransformChildList::operator[](size_t index) const
{
    if (GapsOnlyBefore())
        return m_Places[m_First + index];
    return m_Places[PlaceOfIndex(index)];
}

int TransformChildList::IndexOf(const Transform* child) const
{
    const size_t place = FindPlace(child);
    if (place == kNowhere)
        return -1;
    if (GapsOnlyBefore())
        return int(place - m_First);
    // CountBefore reads the tree without building it, so it has to exist first.
    if (m_Counts.empty())
        BuildCounts();
    return int(CountBefore(place));
}

void TransformChildList::push_back(Transform* child)
{
    m_Version = NewVersion();
    m_Places.push_back(nullptr);
    Settle(child, m_Places.size() - 1);
    ++m_Count;
    if (m_Counts.empty())
        return;
    // The new entry k counts its own child and the places (k - lowest bit of k, k - 1].
    const size_t k = m_Places.size();
    // Only entries below k are read, so this works before entry k exists. Entry 6 covers places 4
    // and 5: 1 + CountBefore(5) - CountBefore(4).
    m_Counts.push_back(UInt32(1 + CountBefore(k - 1) - CountBefore(k - LowestBit(k))));
}

void TransformChildList::insert(size_t index, Transform* child)
{
    m_Version = NewVersion();
    if (index >= m_Count)
    {
        push_back(child);
        return;
    }
    // A gap just before the child that is to follow takes it.
    const size_t next = GapsOnlyBefore() ? m_First + index : PlaceOfIndex(index);
    if (next > 0 && m_Places[next - 1] == nullptr)
    {
        Settle(child, next - 1);
        ++m_Count;
        m_First = std::min(m_First, next - 1);
        if (!m_Counts.empty())
            AddCount(next - 1, 1);
        return;
    }
    // Without gaps, index and place are the same number, as the insertion needs. This also drops
    // the tree, which the shift would make wrong.
    CloseGaps();
    m_Places.insert(m_Places.begin() + index, child);
    for (size_t place = index; place < m_Places.size(); ++place)
        m_Places[place]->m_PlaceInFather = UInt32(place) + m_Base;
    ++m_Count;
}

bool TransformChildList::erase(const Transform* child)
{
    const size_t place = FindPlace(child);
    if (place == kNowhere)
        return false;
    m_Version = NewVersion();
    m_Places[place] = nullptr;
    --m_Count;
    if (!m_Counts.empty())
        AddCount(place, -1);
    // The loops below stop only at a child, so an emptied list must return here.
    if (m_Count == 0)
    {
        clear();
        return true;
    }
    // No gap is kept at the end, nor counted before the first child.
    while (m_Places.back() == nullptr)
    {
        m_Places.pop_back();
        // Entry k covers nothing past place k - 1, so the remaining entries stay right.
        if (!m_Counts.empty())
            m_Counts.pop_back();
    }
    while (m_Places[m_First] == nullptr)
        ++m_First;
    // With 10 children the 16th gap triggers closing, with 20 the 21st.
    if (Gaps() > m_Count && Gaps() >= kCloseGapsAfter)
        CloseGaps();
    return true;
}

bool TransformChildList::replace(const Transform* listed, Transform* child)
{
    const size_t place = FindPlace(listed);
    if (place == kNowhere)
        return false;
    m_Version = NewVersion();
    // The place stays occupied, so the tree and m_First still hold.
    Settle(child, place);
    return true;
}

void TransformChildList::clear()
{
    m_Version = NewVersion();
    m_Places.clear();
    m_Counts.clear();
    m_Count = 0;
    m_First = 0;
}

void TransformChildList::CloseGaps()
{
    m_Counts.clear();
    if (GapsOnlyBefore())
    {
        m_Places.erase(m_Places.begin(), m_Places.begin() + m_First);
        // With m_First 5 and m_Base 0, the child at place 5 keeps 5 and is now found at 5 - 5 = 0.
        m_Base += UInt32(m_First);
        m_First = 0;
        return;
    }
    size_t kept = 0;
    for (size_t place = m_First; place < m_Places.size(); ++place)
    {
        // kept never passes place, so no child is overwritten before it is read.
        if (Transform* child = m_Places[place])
            Settle(child, kept++);
    }
    m_Places.resize(kept);
    m_First = 0;
}

void TransformChildList::BuildCounts() const
{
    const size_t places = m_Places.size();
    m_Counts.resize(places + 1);
    m_Counts[0] = 0;
    for (size_t k = 1; k <= places; ++k)
        m_Counts[k] = m_Places[k - 1] != nullptr ? 1 : 0;
    // Ascending order makes entry k complete before its parent takes it, so one linear pass
    // suffices.
    for (size_t k = 1; k <= places; ++k)
    {
        const size_t parent = k + LowestBit(k);
        if (parent <= places)
            m_Counts[parent] += m_Counts[k];
    }
}

void TransformChildList::AddCount(size_t place, int delta)
{
    // With 8 places, a change at place 4 updates entries 5, 6 and 8.
    for (size_t k = place + 1; k < m_Counts.size(); k += LowestBit(k))
        m_Counts[k] = UInt32(int(m_Counts[k]) + delta);
}

size_t TransformChildList::CountBefore(size_t count) const
{
    size_t sum = 0;
    // CountBefore(6) adds entry 6 (places 4 and 5) and entry 4 (places 0 to 3).
    for (size_t k = count; k > 0; k -= LowestBit(k))
        sum += m_Counts[k];
    return sum;
}

size_t TransformChildList::PlaceOfIndex(size_t index) const
{
    if (m_Counts.empty())
        BuildCounts();
    // Descends the tree: the last place before which at most index children lie.
    const size_t places = m_Places.size();
    size_t step = 1;
    while (step * 2 <= places)
        step *= 2;
    size_t place = 0;
    size_t left = index;
    // For places A, gap, B, C and index 1: entry 4 holds 3, too many; entry 2 holds 1, so place
    // becomes 2 and left 0; entry 3 holds 1, too many. The result is place 2, B.
    for (; step > 0; step /= 2)
    {
        if (place + step <= places && m_Counts[place + step] <= left)
        {
            place += step;
            left -= m_Counts[place];
        }
    }
    return place;
}
