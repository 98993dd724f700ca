/*
 * Converts a node's local rotation to three joint values and back, using half-angle tangents
 * except for the Euler type. Reading moves the rotation into the joint frame, splits it by axes
 * type, applies the signs and divides by the limits; writing goes the other way and normalises the
 * result. The Euler type differs: its signs are unused, and writing takes radians without applying
 * limits. Nodes without axes use the bare tangents x/w, y/w, z/w. No state is kept between calls.
 */
#include "Runtime/Kinovar/SkeletonAxes.h"

#include <algorithm>
#include <cmath>

namespace kinovar
{
using namespace math;

namespace
{
// Replaces a w of exactly 0, so that a half turn gives a large finite tangent: x = 1 becomes about
// 1e6.
const float kSmallW = 9.99999997e-07F;

// Sign vectors of the Euler composition, built once at load.
const float4 kEulerSigns[2] = {{1.0F, 1.0F, 1.0F, 1.0F}, {-1.0F, 1.0F, -1.0F, 1.0F}};

// The pose may hold fewer transforms than the skeleton has nodes, so both counts bound the index:
// node 4 of a five-node skeleton is refused for a pose of three.
bool ValidNode(const Skeleton& skeleton, const SkeletonPose& pose, SInt32 node)
{
    return node >= 0 && UInt32(node) < skeleton.m_NodeCount && UInt32(node) < pose.m_XformCount;
}

float Divisor(float w)
{
    return w == 0.0F ? kSmallW : w;
}

// An angle as a value: divided by the limit on its side; a limit of the wrong sign passes the
// angle through, a limit of 0 maps the side to 0.
float AngleToValue(float angle, float limitMin, float limitMax)
{
    if (angle < 0.0F)
        return limitMin < 0.0F ? angle / -limitMin : (limitMin > 0.0F ? angle : 0.0F);
    return limitMax > 0.0F ? angle / limitMax : (limitMax < 0.0F ? angle : 0.0F);
}

// Inverse of AngleToValue on a side whose limit has the right sign: with limitMax 0.5 the angle
// 0.3 reads as 0.6, and 0.6 gives 0.3 again. A limit of 0 loses the angle, so it cannot be
// restored.
float ValueToAngle(float value, float limitMin, float limitMax)
{
    if (value < 0.0F)
        return limitMin < 0.0F ? value * -limitMin : (limitMin > 0.0F ? value : 0.0F);
    return limitMax > 0.0F ? value * limitMax : (limitMax < 0.0F ? value : 0.0F);
}

float HalfTangent(float angle, float sign)
{
    // The half angle stops just short of pi / 2, where the tangent has its pole.
    const float half = std::clamp(wrapA(angle) * 0.5F, -1.57079542F, 1.57079542F);
    return FlipSign(tanA(half), sign);
}
} // namespace

const SkeletonAxes* SkeletonNodeAxes(const Skeleton& skeleton, SInt32 node)
{
    if (node < 0 || UInt32(node) >= skeleton.m_NodeCount)
        return nullptr;
    const SInt32 index = skeleton.m_NodeArray[size_t(node)].m_AxesIndex;
    if (index < 0 || UInt32(index) >= skeleton.m_AxesCount || skeleton.m_AxesArray.IsNull())
        return nullptr;
    return &skeleton.m_AxesArray[size_t(index)];
}

float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& localPose, SInt32 node)
{
    if (!ValidNode(skeleton, localPose, node))
        return F4(0, 0, 0, 0);
    const float4 q = localPose.m_XformArray[size_t(node)].q;
    const SkeletonAxes* axes = SkeletonNodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        const float d = Divisor(q.w);
        return F4(q.x / d, q.y / d, q.z / d, 0.0F);
    }
    const float4 j = Normalize(QuatMul(QuatMul(QuatConj(axes->m_PreRotation), q), axes->m_PostRotation));
    const float x = j.x, y = j.y, z = j.z, w = j.w;
    float4 angles;
    if (axes->m_AxesType == kAxesEulerZYX)
    {
        // s is minus the sine of the middle angle. The regular branch holds until about 0.002
        // radians from 90 degrees; nearer than that, both atan2A calls would work on arguments
        // close to 0.
        const float s = 2.0F * (x * z - y * w);
        if (s * s < 0.999995947F)
        {
            angles.x = atan2A(2.0F * (y * z + x * w), w * w - x * x - y * y + z * z);
            angles.y = asinA(-s);
            angles.z = atan2A(2.0F * (x * y + z * w), w * w + x * x - y * y - z * z);
        }
        else
        {
            // The middle angle at +-90 degrees: the first and last rotations share one axis.
            const float xz = 2.0F * x * z, yw = 2.0F * y * w, zw = 2.0F * z * w, xy = 2.0F * x * y;
            angles.x = atan2A(2.0F * (xz * zw + yw * xy), yw * yw - xz * xz + zw * zw - xy * xy);
            // Rounding can push s slightly past 1 in size, where the arcsine is undefined.
            angles.y = asinA(std::clamp(-s, -1.0F, 1.0F));
            angles.z = 0.0F;
        }
    }
    else
    {
        const float d = Divisor(w);
        const float hx = x / d, hy = y / d, hz = z / d;
        float a = hx, b = hy, c = hz;
        // Other codes keep the plain tangents. SkeletonSetDoF builds swing-twist as hy = b + a * c
        // and hz = c - a * b; solving for b and c divides by 1 + a * a, which is at least 1.
        if (axes->m_AxesType == kAxesSwingTwist || axes->m_AxesType == kAxesTwistSwing)
        {
            const float k = axes->m_AxesType == kAxesSwingTwist ? 1.0F : -1.0F;
            const float n = 1.0F + a * a;
            b = (hy - k * a * hz) / n;
            c = (hz + k * a * hy) / n;
        }
        a = FlipSign(a, axes->m_Sign.x);
        b = FlipSign(b, axes->m_Sign.y);
        c = FlipSign(c, axes->m_Sign.z);
        angles = F4(2.0F * std::atan(a), 2.0F * std::atan(b), 2.0F * std::atan(c), 0.0F);
    }
    angles.w = 0.0F;
    const float4& lo = axes->m_LimitMin;
    const float4& hi = axes->m_LimitMax;
    return F4(AngleToValue(angles.x, lo.x, hi.x), AngleToValue(angles.y, lo.y, hi.y),
              AngleToValue(angles.z, lo.z, hi.z), AngleToValue(angles.w, lo.w, hi.w));
}

void SkeletonSetDoF(const Skeleton& skeleton, SkeletonPose& localPose, const float4& values, SInt32 node)
{
    if (!ValidNode(skeleton, localPose, node))
        return;
    float4& q = localPose.m_XformArray[size_t(node)].q;
    const SkeletonAxes* axes = SkeletonNodeAxes(skeleton, node);
    if (axes == nullptr)
    {
        // With w = 1 before normalising, the stored w is positive. A rotation read with a negative
        // w therefore comes back negated, which is the same turn.
        q = Normalize(F4(values.x, values.y, values.z, 1.0F));
        return;
    }
    float4 j;
    if (axes->m_AxesType == kAxesEulerZYX)
    {
        const float sx = sinA(values.x * 0.5F), cx = cosA(values.x * 0.5F);
        const float sy = sinA(values.y * 0.5F), cy = cosA(values.y * 0.5F);
        const float sz = sinA(values.z * 0.5F), cz = cosA(values.z * 0.5F);
        j = F4(sx * cy * cz, cx * sy * cz, cx * cy * sz, cx * cy * cz) * kEulerSigns[0] +
            F4(cx * sy * sz, sx * cy * sz, sx * sy * cz, sx * sy * sz) * kEulerSigns[1];
    }
    else
    {
        const float4& lo = axes->m_LimitMin;
        const float4& hi = axes->m_LimitMax;
        const float a = HalfTangent(ValueToAngle(values.x, lo.x, hi.x), axes->m_Sign.x);
        const float b = HalfTangent(ValueToAngle(values.y, lo.y, hi.y), axes->m_Sign.y);
        const float c = HalfTangent(ValueToAngle(values.z, lo.z, hi.z), axes->m_Sign.z);
        float4 h = F4(a, b, c, 1.0F);
        if (axes->m_AxesType == kAxesSwingTwist)
            h = F4(a, b + a * c, c - a * b, 1.0F);
        else if (axes->m_AxesType == kAxesTwistSwing)
            h = F4(a, b - a * c, c + a * b, 1.0F);
        j = Normalize(h);
    }
    // Undoes the frame step of SkeletonGetDoF: conj(pre) * (pre * j * conj(post)) * post is j
    // again, so the factors must keep this order.
    q = Normalize(QuatMul(QuatMul(axes->m_PreRotation, j), QuatConj(axes->m_PostRotation)));
}

void SkeletonAlignAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, SInt32 node)
{
    const SkeletonAxes* axes = SkeletonNodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    // Both X axes include the post-rotation, so the arc from v to u, applied on the left, brings
    // the joint's axis onto the reference and not the node's own.
    const float4 u = QuatXAxis(Normalize(QuatMul(reference, axes->m_PostRotation)));
    const float4 v = QuatXAxis(Normalize(QuatMul(rotation, axes->m_PostRotation)));
    rotation = Normalize(QuatMul(FromTo(v, u), rotation));
}
} // namespace kinovar
