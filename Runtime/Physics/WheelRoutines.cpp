/*
 * Computes the lengths, offsets and mass shares of wheels, and the radius and centre of spheres,
 * from the values passed in, keeping no state between calls. The scaled lengths are meant to be
 * made first and passed to ComputeWheelGeometry, whose centre offsets in turn are what
 * ComputeSprungMasses balances. That last step tries an exact balance, through Solve3 for three or
 * more wheels, and replaces the whole result by equal shares when it is unusable.
 */
#include "Runtime/Physics/WheelRoutines.h"

#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace WheelRoutinesDetail
{
constexpr float kMinimumLength = 1e-5F;
constexpr float kMinimumSprungMass = 1e-5F;

// Solves the 3x3 system a x = b (Cramer's rule); false when it is singular.
bool Solve3(const double a[3][3], const double b[3], double x[3])
{
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // Wheels on one line in the x-z plane end up here, as they cannot fix both moments. x is then
    // left unwritten, so the caller must check the result.
    if (std::fabs(det) < 1e-12)
        return false;
    for (int c = 0; c < 3; ++c)
    {
        double m[3][3];
        // Copies a with column c replaced by b; its determinant over det is unknown c.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                m[r][k] = k == c ? b[r] : a[r][k];
        x[c] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
               det;
    }
    return true;
}
} // namespace WheelRoutinesDetail

float ScaledWheelRadius(float radius, const Vector3f& worldScale)
{
    return std::max(WheelRoutinesDetail::kMinimumLength, std::fabs(radius * worldScale.y));
}

float ScaledSuspensionDistance(float distance, const Vector3f& worldScale)
{
    return std::max(WheelRoutinesDetail::kMinimumLength, std::fabs(distance * worldScale.y));
}

float ScaledForcePointDistance(float distance, const Vector3f& worldScale)
{
    // The sign is kept, so a negative distance puts the force point below the tyre's bottom.
    return distance * std::fabs(worldScale.y);
}

WheelGeometry ComputeWheelGeometry(const Vector3f& wheelWorldCentre, const Matrix4x4f& bodyToWorld,
                                   const Vector3f& centreOfMass, const Vector3f& travelDirection, float scaledRadius,
                                   float scaledSuspensionDistance, float scaledForcePointDistance,
                                   float suspensionTargetPosition)
{
    Matrix4x4f worldToBody;
    Matrix4x4f::InvertGeneral3D(bodyToWorld, worldToBody);
    WheelGeometry geometry;
    geometry.centreOffset = worldToBody.MultiplyPoint3(wheelWorldCentre) - centreOfMass +
                            travelDirection * (scaledSuspensionDistance * (1.0F - suspensionTargetPosition));
    geometry.forcePointOffset = geometry.centreOffset + travelDirection * (scaledRadius - scaledForcePointDistance);
    return geometry;
}

void ComputeSprungMasses(const Vector3f* wheelOffsets, int wheelCount, float mass, dynamic_array<float>& masses)
{
    using namespace WheelRoutinesDetail;
    masses.resize_uninitialized(size_t(std::max(wheelCount, 0)));
    if (wheelCount <= 0)
        return;
    bool solved = true;
    if (wheelCount == 1)
        masses[0] = mass;
    else if (wheelCount == 2)
    {
        // Along the line through the two wheels: the origin's place on it sets the shares.
        const Vector3f a = wheelOffsets[0], b = wheelOffsets[1];
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float length2 = dx * dx + dz * dz;
        // t is the second wheel's share. With wheels at z = 1 and z = -3, t = 4 / 16 = 0.25, so
        // the nearer one carries 0.75 of the mass. Wheels at the same spot get half each, and an
        // origin beyond either wheel makes one share negative.
        const float t = length2 > 0.0F ? -(a.x * dx + a.z * dz) / length2 : 0.5F;
        masses[0] = mass * (1.0F - t);
        masses[1] = mass * t;
    }
    else
    {
        // Rows: total mass, moment about z (x), moment about x (z); the smallest masses that meet
        // them: m = A^T (A A^T)^-1 b.
        double aat[3][3] = {};
        for (int i = 0; i < wheelCount; ++i)
        {
            const double row[3] = {1.0, wheelOffsets[i].x, wheelOffsets[i].z};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    aat[r][c] += row[r] * row[c];
        }
        const double b[3] = {mass, 0.0, 0.0};
        double y[3];
        solved = Solve3(aat, b, y);
        for (int i = 0; i < wheelCount && solved; ++i)
            masses[size_t(i)] = float(y[0] + y[1] * wheelOffsets[i].x + y[2] * wheelOffsets[i].z);
    }
    // After a failed solve the masses were never filled in, so the flag starts true and each gets
    // the equal share.
    bool negative = !solved;
    for (float m : masses)
        negative |= m < 0.0F || !std::isfinite(m);
    // One bad share replaces them all, since correcting it alone would change the total. The
    // minimum comes last and can lift the sum slightly above the mass.
    for (float& m : masses)
        m = std::max(negative ? mass / float(wheelCount) : m, kMinimumSprungMass);
}

float SphereColliderScaledRadius(float radius, const Vector3f& worldScale, const Vector3f& factor)
{
    // Absolute values let a mirrored axis count by its size.
    const float largest = std::max(
        {std::fabs(worldScale.x * factor.x), std::fabs(worldScale.y * factor.y), std::fabs(worldScale.z * factor.z)});
    return std::max(WheelRoutinesDetail::kMinimumLength, std::fabs(radius * largest));
}

Vector3f SphereColliderWorldCenter(const Transform& transform, const Vector3f& centre)
{
    return transform.TransformPoint(centre);
}
