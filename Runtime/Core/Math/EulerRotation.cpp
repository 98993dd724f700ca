/*
 * Converts three axis angles to a quaternion and back for six rotation orders. Both directions
 * switch on the same order codes, so changing a product in the first function means changing the
 * matching formulas in the second. The way back takes the middle angle from an arcsine and the
 * other two from arctangents, uses separate formulas near a gimbal lock, and wraps the three
 * results before writing them.
 */
#include "Runtime/Core/Math/EulerRotation.h"

#include <algorithm>
#include <cmath>

bool EulerToQuaternion(const Vector3f& angles, int order, Quaternionf& out)
{
    // A turn about an axis has the sine of half the angle on that axis and the cosine of half the
    // angle in w. In the products below the rightmost factor is applied first.
    const Quaternionf qX(std::sin(angles.x * 0.5F), 0.0F, 0.0F, std::cos(angles.x * 0.5F));
    const Quaternionf qY(0.0F, std::sin(angles.y * 0.5F), 0.0F, std::cos(angles.y * 0.5F));
    const Quaternionf qZ(0.0F, 0.0F, std::sin(angles.z * 0.5F), std::cos(angles.z * 0.5F));
    switch (order)
    {
        case kRotationOrderXYZ: out = qZ * qY * qX; return true;
        case kRotationOrderXZY: out = qY * qZ * qX; return true;
        case kRotationOrderYZX: out = qX * qZ * qY; return true;
        case kRotationOrderYXZ: out = qZ * qX * qY; return true;
        case kRotationOrderZXY: out = qY * qX * qZ; return true;
        case kRotationOrderZYX: out = qX * qY * qZ; return true;
        default: return false;
    }
}

static float ClampedAsin(float v)
{
    // Rounding can push a doubled product just past 1 or -1, where asin would give NaN.
    return std::asin(std::clamp(v, -1.0F, 1.0F));
}

// Brings an angle from (-2 pi, 2 pi) into [-0.0001, 2 pi - 0.0001].
static float WrapEulerAngle(float angle)
{
    // One added turn is enough because atan2 and asin stay within pi of 0: -pi/2 becomes 4.712389.
    // The margin keeps a rounding error such as -0.00001 near 0 instead of sending it to almost a
    // full turn.
    if (angle < -0.0001F)
        return angle + 6.2831855F;
    if (angle > 6.2830853F)
        return angle - 6.2831855F;
    return angle;
}

bool QuaternionToEuler(const Quaternionf& q, int order, Vector3f& out)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // For a unit quaternion, twice g, h, m, G, E and H are the off-diagonal elements of its
    // rotation matrix, and v, F and B are the diagonal.
    const float g = y * w + x * z, h = z * w + x * y, l = z * w - x * y;
    const float m = x * z - y * w, C = x * w - y * z, E = y * z - x * w;
    const float G = y * z + x * w, H = x * y - z * w, d = y * w - x * z;
    const float ww = w * w, xx = x * x, yy = y * y, zz = z * z;
    const float v = ww + xx - yy - zz, B = ww + zz - xx - yy, F = ww + yy - xx - zz;
    const float I = C * G - h * H, K = C * H + h * G;
    // Compared with half the sine of the middle angle, so the limit is reached about 0.002 radians
    // from +-90 degrees. There the usual atan2 arguments shrink towards 0 and only a combination
    // of the first and last angles is still determined.
    const float kSingular = 0.499999F;

    Vector3f e;
    switch (order)
    {
        case kRotationOrderXYZ:
            // Locked example: x 0.4, y pi/2, z 0.3 gives x 0 and z 0.3 - 0.4 = -0.1, which wraps
            // to about 6.1832.
            if (std::fabs(m) < kSingular)
                e = Vector3f(std::atan2(2.0F * G, B), -ClampedAsin(2.0F * m), std::atan2(2.0F * h, v));
            else
                e = Vector3f(0.0F, -ClampedAsin(2.0F * m), std::atan2(g * G + C * m, C * G - g * m));
            break;
        case kRotationOrderXZY:
            if (std::fabs(h) < kSingular)
                e = Vector3f(std::atan2(2.0F * C, F), std::atan2(2.0F * d, v), ClampedAsin(2.0F * h));
            else
                e = Vector3f(0.0F, std::atan2(K, I), ClampedAsin(2.0F * h));
            break;
        case kRotationOrderYZX:
            if (std::fabs(H) < kSingular)
                e = Vector3f(std::atan2(2.0F * G, F), std::atan2(2.0F * g, v), -ClampedAsin(2.0F * H));
            else
                e = Vector3f(std::atan2(g * h + H * d, g * d - h * H), 0.0F, -ClampedAsin(2.0F * H));
            break;
        case kRotationOrderYXZ:
            if (std::fabs(G) < kSingular)
                e = Vector3f(ClampedAsin(2.0F * G), std::atan2(2.0F * d, B), std::atan2(2.0F * l, F));
            else
                e = Vector3f(ClampedAsin(2.0F * G), 0.0F, std::atan2(E * d + g * G, g * d - E * G));
            break;
        case kRotationOrderZXY:
            if (std::fabs(E) < kSingular)
                e = Vector3f(-ClampedAsin(2.0F * E), std::atan2(2.0F * g, B), std::atan2(2.0F * h, F));
            else
                e = Vector3f(-ClampedAsin(2.0F * E), std::atan2(K, I), 0.0F);
            break;
        case kRotationOrderZYX:
            if (std::fabs(g) < kSingular)
                e = Vector3f(std::atan2(2.0F * C, B), ClampedAsin(2.0F * g), std::atan2(2.0F * l, v));
            else
                e = Vector3f(std::atan2(g * h + l * m, l * h - g * m), ClampedAsin(2.0F * g), 0.0F);
            break;
        default: return false;
    }
    out = Vector3f(WrapEulerAngle(e.x), WrapEulerAngle(e.y), WrapEulerAngle(e.z));
    return true;
}
