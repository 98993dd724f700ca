#pragma once
// Corners and transforms of boxes.

#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"

#include <cstddef>

class AABB;
class Matrix4x4f;

// Corner i of an AABB has the signs of bits 0, 1, 2 of i on x, y, z:
// (-,-,-), (+,-,-), (-,+,-), (+,+,-), (-,-,+), (+,-,+), (-,+,+), (+,+,+).
void GetAABBCorners(const AABB& box, Vector3f outCorners[8]);
// Corners of a MinMaxAABB in frustum corner order (each face walks around):
// (-,-,-), (+,-,-), (+,+,-), (-,+,-), (-,-,+), (+,-,+), (+,+,+), (-,+,+).
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f outCorners[8]);

// The box around the transformed box from the absolute matrix elements (affine matrices).
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out);
// The box around the eight transformed corners.
void TransformAABBSlow(const AABB& box, const Matrix4x4f& matrix, AABB& out);
// The box around the eight transformed corners; an empty box stays empty.
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out);

// The box enclosing entries that each carry their own m_Min and m_Max; no entries give the empty box.
template<typename Entry>
void MinMaxAABBOfEntries(const Entry* entries, size_t count, MinMaxAABB& out)
{
    out = MinMaxAABB();
    for (size_t i = 0; i < count; ++i)
    {
        out.Encapsulate(entries[i].m_Min);
        out.Encapsulate(entries[i].m_Max);
    }
}
