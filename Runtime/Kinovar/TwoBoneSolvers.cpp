/*
 * Solves a chain of three nodes, top, middle and end, in three separate steps: lengthening it
 * toward a far target, bending and aiming it at a target, and swinging its middle toward a hint.
 * Positions are read from the global pose, so that pose must match the local one on entry. The
 * results to keep are in the local pose. The global pose is left partly or wholly out of date, so
 * recompute it from the top node down before another solver reads it.
 */
#include "Runtime/Kinovar/TwoBoneSolvers.h"

#include "Runtime/Kinovar/SkeletonAxes.h"

#include <algorithm>
#include <cmath>

namespace kinovar
{
using namespace math;

namespace
{
// The solvers call this before touching a pose, so a bone given as -1 or beyond any of the three
// counts leaves both poses unchanged. The sign is tested before the cast, which would turn -1 into
// a huge index.
bool ChainValid(const Skeleton& skeleton, const SkeletonPose& local, const SkeletonPose& global,
                std::initializer_list<SInt32> nodes)
{
    for (SInt32 node : nodes)
        if (node < 0 || UInt32(node) >= skeleton.m_NodeCount || UInt32(node) >= local.m_XformCount ||
            UInt32(node) >= global.m_XformCount)
            return false;
    return true;
}

// Some unit vector perpendicular to v (v not zero).
float4 Perpendicular(float4 v)
{
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    // Crossing with the axis of v's smallest component keeps the product well away from zero: (0,
    // -1, 0) picks x and gives (0, 0, 1).
    const float4 other = ax <= ay && ax <= az ? F4(1, 0, 0, 0) : (ay <= az ? F4(0, 1, 0, 0) : F4(0, 0, 1, 0));
    return Normalize(Cross(v, other));
}

// The shortest arc from u to v, normalised; a half turn about a perpendicular axis for opposite
// directions; false when either is zero.
bool ShortestArc(float4 u, float4 v, float4& arc)
{
    const float uu = Dot3(u, u), vv = Dot3(v, v);
    if (uu == 0.0F || vv == 0.0F)
        return false;
    arc = FromTo(u, v);
    // The tolerance grows with both squared lengths, so that the scale of u and v does not decide
    // what counts as opposite.
    if (Dot4(arc, arc) <= 1e-12F * uu * vv)
        arc = Perpendicular(u);
    arc = Normalize(arc);
    return true;
}
} // namespace

void SkeletonTwoBoneStretch(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& target,
                            const float4& stretch, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    if (!ChainValid(skeleton, localPose, globalPose, {top, middle, end}))
        return;
    const float4 a = globalPose.m_XformArray[size_t(top)].t;
    const float4 b = globalPose.m_XformArray[size_t(middle)].t;
    const float4 c = globalPose.m_XformArray[size_t(end)].t;
    const float chain = Length(b - a) + Length(c - b);
    // Without length or stretch there is nothing to lengthen.
    if (!(chain > 0.0F) || !(stretch.x > 0.0F))
        return;
    const float ratio = Length(target - a) / chain;
    // Stretching begins shortly before full extension: with stretch.x 0.05, once the target is
    // farther than 0.95 of the chain length. Only x decides this, and the negated test also turns
    // away NaN.
    if (!(ratio > 1.0F - stretch.x))
        return;
    auto factor = [ratio](float p) {
        if (!(p > 0.0F))
            return 1.0F;
        // k rises from 0 at ratio 1 - p to 1 at 1 + p, and its square makes the lengthening start
        // smoothly. With p 0.05, ratio 1 gives k 0.5 and factor 1.0125, and ratio 1.05 or more
        // gives 1.05.
        const float k = std::clamp((ratio - (1.0F - p)) / (2.0F * p), 0.0F, 1.0F);
        return 1.0F + p * k * k;
    };
    const float4 f = F4(factor(stretch.x), factor(stretch.y), factor(stretch.z), factor(stretch.w));
    // Local translations are offsets from the parent, so scaling these two lengthens both segments
    // while the top stays in place.
    localPose.m_XformArray[size_t(middle)].t = localPose.m_XformArray[size_t(middle)].t * f;
    localPose.m_XformArray[size_t(end)].t = localPose.m_XformArray[size_t(end)].t * f;
}

void SkeletonTwoBoneIK(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& target,
                       float weight, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    if (!ChainValid(skeleton, localPose, globalPose, {top, middle, end}))
        return;
    xform* local = localPose.m_XformArray.Get();
    xform* global = globalPose.m_XformArray.Get();
    // The rotations on entry are kept because the weight blends from them at the end.
    const float4 q0Top = local[top].q;
    const float4 q0Middle = local[middle].q;

    // Pre-bend the middle joint so that it folds the way its limits prefer.
    float4 dof = SkeletonGetDoF(skeleton, localPose, middle);
    // Keeps x, clears y and w and takes a tenth off z, so a z of 0.5 becomes 0.45.
    dof = dof * F4(1.0F, 0.0F, 0.899999976F, 0.0F);
    SkeletonSetDoF(skeleton, localPose, dof, middle);
    SkeletonPoseComputeGlobalChain(skeleton, localPose, globalPose, end, middle);

    const float4 a = global[top].t;
    float4 b = global[middle].t;
    float4 c = global[end].t;
    const float ab = Length(b - a), bc = Length(c - b), at = Length(target - a), ac = Length(c - a);
    if (ab * bc > 0.0F)
    {
        // The law of cosines gives the angle at the middle joint for the wanted distance (cosT)
        // and the present one (cosC). With both segments 1, a target distance of 1 needs 60
        // degrees; a chain now at 90 must fold by delta, 30 degrees. The clamp leaves the chain
        // straight for a target out of reach and fully folded for one too near.
        const float cosT = std::clamp((ab * ab + bc * bc - at * at) / (ab * bc) / 2.0F, -1.0F, 1.0F);
        const float cosC = std::clamp((ab * ab + bc * bc - ac * ac) / (ab * bc) / 2.0F, -1.0F, 1.0F);
        const float delta = acosA(cosC) - acosA(cosT);
        float4 axis = Cross(b - a, c - b);
        // A straight chain has no bend plane: any axis across the upper segment serves.
        axis = Dot3(axis, axis) > 1e-12F * ab * ab * bc * bc ? Normalize(axis) : Perpendicular(b - a);
        const float4 r = F4(axis.x * sinA(delta * 0.5F), axis.y * sinA(delta * 0.5F), axis.z * sinA(delta * 0.5F),
                            cosA(delta * 0.5F));
        global[middle].q = Normalize(QuatMul(r, global[middle].q));
        SkeletonPoseComputeLocalChain(skeleton, globalPose, localPose, middle, middle);
    }

    float4 q = local[middle].q;
    // q and -q are the same rotation; matching signs makes the blend take the short way.
    if (Dot4(q0Middle, q) < 0.0F)
        q = -q;
    local[middle].q = Normalize(q0Middle + (q - q0Middle) * weight);
    SkeletonPoseComputeGlobalChain(skeleton, localPose, globalPose, end, middle);

    // The end is read again after the weighted bend, so the aim fits the chain as it now stands.
    c = global[end].t;
    float4 aim;
    if (ShortestArc(c - a, target - a, aim))
    {
        global[top].q = Normalize(QuatMul(aim, global[top].q));
        SkeletonPoseComputeLocalChain(skeleton, globalPose, localPose, top, top);
    }
    q = local[top].q;
    const float4 start = Dot4(q0Top, q) < 0.0F ? -q0Top : q0Top;
    // The top keeps only (1 - weight)^4 of its start: at weight 0.5 that is 0.0625, so it aims
    // almost fully while the middle is half bent. Weight 0 restores the start and weight 1 keeps
    // the full aim.
    local[top].q = Normalize(q + (start - q) * powA(1.0F - weight, 4.0F));
}

void SkeletonTwoBoneHint(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& hint,
                         float weight, SkeletonPose& localPose, SkeletonPose& globalPose, float threshold)
{
    if (!ChainValid(skeleton, localPose, globalPose, {top, middle, end}))
        return;
    xform* global = globalPose.m_XformArray.Get();
    const float4 a = global[top].t, b = global[middle].t, c = global[end].t;
    float4 n = c - a;
    const float length = Length(n);
    if (!(length > 0.0F))
        return;
    n = n * (1.0F / length);
    // Only the parts across the line from top to end count, since turning about that line moves
    // the middle and leaves the end in place.
    const float4 pB = (b - a) - n * Dot3(b - a, n);
    const float4 pH = (hint - a) - n * Dot3(hint - a, n);
    const float lenB = Length(pB), lenH = Length(pH);
    if (!(lenB > 0.0F) || !(lenH > 0.0F))
        return;
    const float m = threshold * (Length(b - a) + Length(c - b));
    if (lenB <= m)
        return;
    // A nearly straight chain has no reliable bend direction, so the effect fades in between m and
    // 2m. With threshold 0.1 and chain length 1, an offset of 0.15 gets half the weight. A
    // threshold of 0 takes the first branch and never divides by m.
    const float f = (lenB > 2.0F * m ? 1.0F : (lenB - m) / m) * weight;
    const float4 cross = Cross(pB, pH) * f;
    // Normalised, this is the rotation from pB to pH. Scaling only the vector part by f shrinks
    // the angle, though not linearly: for 90 degrees, f 0.5 gives about 53.
    float4 r = F4(cross.x, cross.y, cross.z, Dot3(pB, pH) + std::sqrt(Dot3(pB, pB) * Dot3(pH, pH)));
    if (Dot4(r, r) <= 1e-12F * lenB * lenB * lenH * lenH)
    {
        // Opposite directions: a half turn about the chain axis, unless the weight is 0.
        if (!(f > 0.0F))
            return;
        r = n;
    }
    global[top].q = Normalize(QuatMul(Normalize(r), global[top].q));
    SkeletonPoseComputeLocalChain(skeleton, globalPose, localPose, top, top);
}
} // namespace kinovar
