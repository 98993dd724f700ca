/*
 * Lists the corners of boxes in two different orders and computes the axis-aligned box around a
 * transformed box. One transform works directly on centre and extents; the other two list the
 * corners, transform them and grow an empty box around the results.
 */
#include "Runtime/Core/Math/Geometry/AABBUtility.h"

#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cmath>

void GetAABBCorners(const AABB& box, Vector3f outCorners[8])
{
    const Vector3f min = box.GetMin(), max = box.GetMax();
    // Each bit of i picks max over min for one axis: i = 5 sets bits 0 and 2 and gives (max.x,
    // min.y, max.z).
    for (int i = 0; i < 8; ++i)
        outCorners[i] = Vector3f((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
}

void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f outCorners[8])
{
    const Vector3f& min = box.m_Min;
    const Vector3f& max = box.m_Max;
    outCorners[0] = Vector3f(min.x, min.y, min.z);
    outCorners[1] = Vector3f(max.x, min.y, min.z);
    outCorners[2] = Vector3f(max.x, max.y, min.z);
    outCorners[3] = Vector3f(min.x, max.y, min.z);
    outCorners[4] = Vector3f(min.x, min.y, max.z);
    outCorners[5] = Vector3f(max.x, min.y, max.z);
    outCorners[6] = Vector3f(max.x, max.y, max.z);
    outCorners[7] = Vector3f(min.x, max.y, max.z);
}

void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    const Vector3f center = matrix.MultiplyPoint3(box.m_Center);
    Vector3f extent;
    for (int row = 0; row < 3; ++row)
    {
        // The largest reach along an output axis is found by giving each term its positive sign.
        // For a quarter turn about z, row 0 is (0, -1, 0), so extents (1, 2, 3) give an x extent
        // of 2.
        extent[row] = std::fabs(matrix.Get(row, 0)) * box.m_Extent.x + std::fabs(matrix.Get(row, 1)) * box.m_Extent.y +
                      std::fabs(matrix.Get(row, 2)) * box.m_Extent.z;
    }
    // Written last, so out may be the same object as box.
    out = AABB(center, extent);
}

static MinMaxAABB BoundsOfTransformedCorners(const Vector3f corners[8], const Matrix4x4f& matrix)
{
    // Starts as the empty box, so the first corner sets both limits.
    MinMaxAABB bounds;
    for (int i = 0; i < 8; ++i)
        bounds.Encapsulate(matrix.MultiplyPoint3(corners[i]));
    return bounds;
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    out = AABB(BoundsOfTransformedCorners(corners, matrix));
}

void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out)
{
    // The corners of an empty box are infinite and would turn into NaNs.
    if (!box.IsValid())
    {
        out = MinMaxAABB();
        return;
    }
    Vector3f corners[8];
    GetMinMaxAABBCorners(box, corners);
    out = BoundsOfTransformedCorners(corners, matrix);
}
