/*
 * Turns a capsule's radius, height and axis into scaled lengths and a rotation for a shape that
 * lies along X. The cylinder length builds on the scaled radius, so both read the axis the same
 * way.
 */
#include "Runtime/Physics/CapsuleRules.h"

#include <algorithm>
#include <cmath>

namespace CapsuleRulesDetail
{
constexpr float kMinimumLength = 1e-5F;

float Component(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

int Axis(int direction)
{
    // A direction outside 0 to 2 counts as X, matching the default case of CapsuleShapeRotation.
    return direction < 0 || direction > 2 ? 0 : direction;
}
} // namespace CapsuleRulesDetail

float CapsuleScaledRadius(const CapsuleShape& capsule, const Vector3f& worldScale)
{
    using namespace CapsuleRulesDetail;
    const int axis = Axis(capsule.direction);
    const float across =
        std::max(std::fabs(Component(worldScale, (axis + 1) % 3)), std::fabs(Component(worldScale, (axis + 2) % 3)));
    return std::max(kMinimumLength, std::fabs(capsule.radius * across));
}

float CapsuleCylinderLength(const CapsuleShape& capsule, const Vector3f& worldScale)
{
    using namespace CapsuleRulesDetail;
    const float height =
        std::max(kMinimumLength, std::fabs(capsule.height * Component(worldScale, Axis(capsule.direction))));
    // A capsule shorter than its two caps would come out negative here, so the floor applies
    // again.
    return std::max(kMinimumLength, height - 2.0F * CapsuleScaledRadius(capsule, worldScale));
}

Quaternionf CapsuleShapeRotation(int direction)
{
    switch (direction)
    {
        case 1: return Quaternionf(0.0F, 0.0F, -0.70710677F, 0.70710677F);
        case 2: return Quaternionf(0.0F, 0.70710677F, 0.0F, 0.70710677F);
        default: return Quaternionf::identity;
    }
}
