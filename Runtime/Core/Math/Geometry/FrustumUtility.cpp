/*
 * Turns an inverse view-projection matrix into eight frustum corners, cuts slices out of them and
 * fits a sphere around a slice. The functions share one corner order, in which corner i + 4 lies
 * on the far face opposite near corner i; the slicing and the sphere both depend on it. A separate
 * function builds pyramid points from a matrix.
 */
#include "Runtime/Core/Math/Geometry/FrustumUtility.h"

#include "Runtime/Core/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>

void GetFrustumCorners(const Matrix4x4f& inverseViewProjection, Vector3f outCorners[8])
{
    static const float kClipCorners[8][3] = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
    };
    for (int i = 0; i < 8; ++i)
    {
        const Vector4f p =
            inverseViewProjection.MultiplyPoint4(Vector3f(kClipCorners[i][0], kClipCorners[i][1], kClipCorners[i][2]));
        // The inverse projection leaves a w other than 1, so the division is needed to get back to
        // a position.
        outCorners[i] = std::fabs(p.w) > 0.0000001F ? Vector3f(p.x, p.y, p.z) / p.w : Vector3f::zero;
    }
}

void LerpFrustumCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f outCorners[8])
{
    for (int i = 0; i < 4; ++i)
    {
        // Copies, not references, so outCorners may be the same array as corners. Both fractions
        // are measured from the input faces: near z 0 and far z 8 with 0.25 and 0.5 give z 2 and
        // 4.
        const Vector3f nearCorner = corners[i];
        const Vector3f farCorner = corners[i + 4];
        outCorners[i] = Lerp(nearCorner, farCorner, nearFraction);
        outCorners[i + 4] = Lerp(nearCorner, farCorner, farFraction);
    }
}

void GetPyramidPoints(float distance, float ratio, const Matrix4x4f& matrix, Vector3f outPoints[5])
{
    const Vector3f apex = matrix.GetPosition();
    const Vector3f base = apex + matrix.GetAxisZ() * distance;
    const Vector3f axisX = matrix.GetAxisX();
    const Vector3f axisY = matrix.GetAxisY();
    // The ratio must not be 0. Distance 2 with ratio 4 gives a half size of 0.5.
    const float h = distance / ratio;
    outPoints[0] = apex;
    outPoints[1] = base + axisX * -h + axisY * -h;
    outPoints[2] = base + axisX * h + axisY * -h;
    outPoints[3] = base + axisX * h + axisY * h;
    outPoints[4] = base + axisX * -h + axisY * h;
}

// The sphere with the segment a-b as diameter, when it holds c and d.
static bool DiameterSphereHolds(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d,
                                Vector3f& outCenter, float& outRadius)
{
    const Vector3f center = (a + b) * 0.5F;
    // Squared lengths avoid a root until the sphere is accepted; the outputs stay untouched when
    // it is not.
    const float sqrRadius = SqrMagnitude(b - a) * 0.25F;
    if (SqrMagnitude(c - center) > sqrRadius || SqrMagnitude(d - center) > sqrRadius)
        return false;
    outCenter = center;
    outRadius = std::sqrt(sqrRadius);
    return true;
}

void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    // Corners 1, 2, 4 and 6 are not read. In a slice symmetric about its axis, a centre on that
    // axis is equally far from all four corners of a face.
    const Vector3f& p0 = corners[0];
    const Vector3f& p3 = corners[3];
    const Vector3f& p5 = corners[5];
    const Vector3f& p7 = corners[7];
    // No smaller sphere can hold both ends of a diameter, so a diameter sphere that also holds the
    // other two points is the best fit for the four.
    if (DiameterSphereHolds(p5, p7, p0, p3, outCenter, outRadius))
        return;
    if (DiameterSphereHolds(p0, p3, p5, p7, outCenter, outRadius))
        return;

    // The circumsphere by determinants over the rows (x, y, z) of the four points.
    const Vector3f points[4] = {p0, p3, p5, p7};
    // Shared by the determinants below; each call overwrites all 16 elements first.
    Matrix4x4f rows;
    auto determinantOf = [&](auto&& rowOf) {
        for (int i = 0; i < 4; ++i)
        {
            const Vector4f row = rowOf(points[i]);
            for (int column = 0; column < 4; ++column)
                rows.Get(i, column) = row[column];
        }
        return rows.GetDeterminant();
    };
    // Six times the signed volume of the tetrahedron of the four points, so 0 means they are
    // coplanar and the division by a further down is impossible.
    const float a = determinantOf([](const Vector3f& p) { return Vector4f(p.x, p.y, p.z, 1.0F); });
    if (a == 0.0F)
    {
        // Flat slice: the four points lie in one plane; enclose them around their centroid.
        outCenter = (p0 + p3 + p5 + p7) * 0.25F;
        float sqrRadius = 0.0F;
        for (const Vector3f& p : points)
            sqrRadius = std::max(sqrRadius, SqrMagnitude(p - outCenter));
        outRadius = std::sqrt(sqrRadius);
        return;
    }
    const float dx = determinantOf([](const Vector3f& p) { return Vector4f(SqrMagnitude(p), p.y, p.z, 1.0F); });
    // Negated because cofactor signs alternate along the row.
    const float dy = -determinantOf([](const Vector3f& p) { return Vector4f(SqrMagnitude(p), p.x, p.z, 1.0F); });
    const float dz = determinantOf([](const Vector3f& p) { return Vector4f(SqrMagnitude(p), p.x, p.y, 1.0F); });
    const float c = determinantOf([](const Vector3f& p) { return Vector4f(SqrMagnitude(p), p.x, p.y, p.z); });
    outCenter = Vector3f(dx, dy, dz) / (2.0F * a);
    // From a * |p|^2 - dx * x - dy * y - dz * z + c = 0. If all four points are at squared
    // distance 3 from the origin, the centre is 0, c / a is -3 and the radius is sqrt(3). The max
    // stops rounding from giving the root a negative value.
    outRadius = std::sqrt(std::max(0.0F, SqrMagnitude(outCenter) - c / a));
}
