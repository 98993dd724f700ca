/*
 * Stores a box by its middle and half sizes and converts to and from the min/max form, deriving
 * the two corners on demand.
 */
#pragma once
// Axis-aligned box as centre and extents (half sizes). The zero box has both (0, 0, 0).

#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Vector3.h"

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() = default;
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box) : m_Center(box.GetCenter()), m_Extent(box.GetExtent()) {}

    // Centre (1, 2, 3) with extent (1, 2, 3) spans (0, 0, 0) to (2, 4, 6). Min stays below max
    // only while the extents are not negative.
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    MinMaxAABB ToMinMaxAABB() const { return MinMaxAABB(GetMin(), GetMax()); }

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }
};
