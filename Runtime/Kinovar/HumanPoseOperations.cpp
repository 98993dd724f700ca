/*
 * Works on human poses field by field: copying, resetting, mirroring, blending and layering. Apart
 * from mirroring and the hand copy, the pose operations hand small lambdas to shared walkers,
 * which visit the root, goals, muscles, fingers and translation DoFs, so the set of fields taking
 * part is settled in one place. Mirroring pairs left and right fields by index instead. A blend
 * keeps its running state in the accumulator pose alone, so it has to be cleared, fed its weighted
 * inputs and then finished, in that order. The layer functions change a destination in place under
 * a mask.
 */
#include "Runtime/Kinovar/HumanPoseOperations.h"

#include <algorithm>

namespace kinovar
{
using namespace math;

// The header's extern declaration, seen first, gives this const array external linkage. Each entry
// is +1 or -1, so applying the table twice restores the muscles exactly.
const float MirrorSignTable[18] = {+1.0F, -1.0F, -1.0F, +1.0F, -1.0F, -1.0F, +1.0F, -1.0F, -1.0F,
                                   +1.0F, -1.0F, -1.0F, +1.0F, -1.0F, +1.0F, -1.0F, +1.0F, -1.0F};

namespace HumanPoseOperationsDetail
{
const float4 kZero4 = {0.0F, 0.0F, 0.0F, 0.0F};
const float4 kOne4 = {1.0F, 1.0F, 1.0F, 1.0F};

const UInt32 kRootBit = kMaskRootBit;
// Goals, muscles and translation DoFs each have a bit of their own, counted up from the first bit
// of their group: goal 2 is kMaskFirstGoalBit + 2.
UInt32 GoalBit(int goal)
{
    return UInt32(kMaskFirstGoalBit + goal);
}
UInt32 MuscleBit(int muscle)
{
    return UInt32(kMaskFirstMuscleBit + muscle);
}
UInt32 TDoFBit(int tdof)
{
    return UInt32(kMaskFirstTDoFBit + tdof);
}

// Calls f(destination transform, source transform, bit) for the root and the four goals.
template<typename F>
void Transforms(HumanPose* destination, const HumanPose* source, F f)
{
    // Callers that work in place pass the same pose twice and leave the lambda's source argument
    // unused.
    f(destination->m_RootX, source->m_RootX, kRootBit);
    for (int g = 0; g < kGoalCount; ++g)
        f(destination->m_GoalArray[g].m_X, source->m_GoalArray[g].m_X, GoalBit(g));
}

// Calls f(destination float, source float, bit) for every muscle and finger value and
// g(destination float4, source float4, bit) for every translation DoF.
template<typename F, typename G>
void Values(HumanPose* destination, const HumanPose* source, F f, G g)
{
    for (int m = 0; m < kMuscleCount; ++m)
        f(destination->m_DoFArray[m], source->m_DoFArray[m], MuscleBit(m));
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        // All 20 values of a hand carry the same bit, so a mask can take or leave a hand only as a
        // whole, not finger by finger.
        f(destination->m_LeftHandPose.m_DoFArray[i], source->m_LeftHandPose.m_DoFArray[i], UInt32(kMaskLeftHandBit));
        f(destination->m_RightHandPose.m_DoFArray[i], source->m_RightHandPose.m_DoFArray[i], UInt32(kMaskRightHandBit));
    }
    for (int k = 0; k < kTDoFCount; ++k)
        g(destination->m_TDoFArray[k], source->m_TDoFArray[k], TDoFBit(k));
}

// The same over three poses: destination from a and b.
template<typename F>
void Transforms3(HumanPose* destination, const HumanPose* a, const HumanPose* b, F f)
{
    f(destination->m_RootX, a->m_RootX, b->m_RootX);
    for (int g = 0; g < kGoalCount; ++g)
        f(destination->m_GoalArray[g].m_X, a->m_GoalArray[g].m_X, b->m_GoalArray[g].m_X);
}
template<typename F, typename G>
void Values3(HumanPose* destination, const HumanPose* a, const HumanPose* b, F f, G g)
{
    // Here f and g return the new value, while the transform callback above writes through its
    // first argument. No mask bit is passed, so operations built on these two walkers cover the
    // whole pose.
    for (int m = 0; m < kMuscleCount; ++m)
        destination->m_DoFArray[m] = f(a->m_DoFArray[m], b->m_DoFArray[m]);
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        destination->m_LeftHandPose.m_DoFArray[i] = f(a->m_LeftHandPose.m_DoFArray[i], b->m_LeftHandPose.m_DoFArray[i]);
        destination->m_RightHandPose.m_DoFArray[i] =
            f(a->m_RightHandPose.m_DoFArray[i], b->m_RightHandPose.m_DoFArray[i]);
    }
    for (int k = 0; k < kTDoFCount; ++k)
        destination->m_TDoFArray[k] = g(a->m_TDoFArray[k], b->m_TDoFArray[k]);
}

// Shrinks a rotation by scaling the tangent of its half angle, which is close to scaling the angle
// when it is small. (0.6, 0, 0, 0.8) at weight 0.5 becomes (0.3, 0, 0, 0.8), normalised to about
// (0.351, 0, 0, 0.936): 73.7 degrees turn into 41.1, not 36.9.
float4 ScaledRotation(float4 q, float weight)
{
    return Normalize(F4(weight * q.x, weight * q.y, weight * q.z, q.w));
}

xform ScaledXform(const xform& x, float weight)
{
    xform r;
    r.t = x.t * weight;
    r.q = ScaledRotation(x.q, weight);
    // The source's scale is dropped, so composing the result onto another transform leaves that
    // one's scale alone.
    r.s = kOne4;
    return r;
}

// The source rotation flipped into the hemisphere of reference.
float4 SameHemisphere(float4 q, float4 reference)
{
    // q and -q are the same rotation, but summing them cancels out. A zero reference gives a dot
    // product of 0 and therefore no flip, which is how the first input of a blend keeps its own
    // sign.
    return Dot4(q, reference) < 0.0F ? -q : q;
}

// Reflection of the x axis applied to a rotation.
float4 MirrorRotation(float4 q)
{
    // The mirror of a product equals the product of the mirrors; MirrorGoalTransform relies on
    // this to undo itself when applied twice.
    return F4(q.x, -q.y, -q.z, q.w);
}
} // namespace HumanPoseOperationsDetail

float4 NormalizeRotationOrIdentity(float4 q)
{
    // The test is for exactly zero; a short but non-zero rotation still goes through Normalize and
    // keeps its direction.
    if (Dot4(q, q) == 0.0F)
        return F4(0.0F, 0.0F, 0.0F, 1.0F);
    return Normalize(q);
}

void CopyHandPoseDoF(HandPose* destination, const HandPose* source)
{
    std::copy(source->m_DoFArray, source->m_DoFArray + kHandDoFCount, destination->m_DoFArray);
}

void CopyHumanPose(HumanPose* destination, const HumanPose* source, bool valuesOnly)
{
    using namespace HumanPoseOperationsDetail;
    if (!valuesOnly)
        Transforms(destination, source, [](xform& d, const xform& s, UInt32) { d = s; });
    Values(
        destination, source, [](float& d, float s, UInt32) { d = s; }, [](float4& d, float4 s, UInt32) { d = s; });
}

void CopyHumanPoseMasked(HumanPose* destination, const HumanPose* source, const HumanPoseFieldMask* mask)
{
    using namespace HumanPoseOperationsDetail;
    // With every bit set the tests below would pick the source each time, so the plain copy gives
    // the same pose without them.
    if (IsFullHumanPoseFieldMask(*mask))
    {
        CopyHumanPose(destination, source, false);
        return;
    }
    const HumanPoseFieldMask& m = *mask;
    Transforms(destination, source,
               [&m](xform& d, const xform& s, UInt32 bit) { d = MaskBit(m, bit) ? s : IdentityXform(); });
    Values(
        destination, source, [&m](float& d, float s, UInt32 bit) { d = MaskBit(m, bit) ? s : 0.0F; },
        [&m](float4& d, float4 s, UInt32 bit) { d = MaskBit(m, bit) ? s : kZero4; });
}

void ResetHumanPose(HumanPose* pose)
{
    using namespace HumanPoseOperationsDetail;
    Transforms(pose, pose, [](xform& d, const xform&, UInt32) { d = IdentityXform(); });
    Values(
        pose, pose, [](float& d, float, UInt32) { d = 0.0F; }, [](float4& d, float4, UInt32) { d = kZero4; });
}

void ClearUnmaskedHumanPose(HumanPose* pose, const HumanPoseFieldMask* mask)
{
    using namespace HumanPoseOperationsDetail;
    const HumanPoseFieldMask& m = *mask;
    Transforms(pose, pose, [&m](xform& d, const xform&, UInt32 bit) {
        if (!MaskBit(m, bit))
            d = IdentityXform();
    });
    Values(
        pose, pose,
        [&m](float& d, float, UInt32 bit) {
            if (!MaskBit(m, bit))
                d = 0.0F;
        },
        [&m](float4& d, float4, UInt32 bit) {
            if (!MaskBit(m, bit))
                d = kZero4;
        });
}

void AddHumanPose(HumanPose* destination, const HumanPose* a, const HumanPose* b)
{
    using namespace HumanPoseOperationsDetail;
    // The transform of b is applied within the frame of a, so exchanging a and b changes the
    // transforms although the values stay the same.
    Transforms3(destination, a, b, [](xform& d, const xform& x, const xform& y) { d = Compose(x, y); });
    Values3(
        destination, a, b, [](float x, float y) { return x + y; }, [](float4 x, float4 y) { return x + y; });
}

void SubtractHumanPose(HumanPose* destination, const HumanPose* a, const HumanPose* b)
{
    using namespace HumanPoseOperationsDetail;
    Transforms3(destination, a, b, [](xform& d, const xform& x, const xform& y) {
        // The conjugate is the inverse only for a rotation of unit length, so b's rotations must
        // be normalised.
        const float4 inverse = QuatConj(y.q);
        // Built in a local because destination may be the same pose as a or b; writing d.t first
        // would spoil the inputs still to be read.
        xform r;
        r.t = QuatMulVec(inverse, x.t - y.t);
        r.q = Normalize(QuatMul(inverse, x.q));
        r.s = kOne4;
        d = r;
    });
    Values3(
        destination, a, b, [](float x, float y) { return x - y; }, [](float4 x, float4 y) { return x - y; });
}

void ScaleHumanPose(HumanPose* destination, const HumanPose* source, float weight)
{
    using namespace HumanPoseOperationsDetail;
    Transforms(destination, source, [weight](xform& d, const xform& s, UInt32) { d = ScaledXform(s, weight); });
    Values(
        destination, source, [weight](float& d, float s, UInt32) { d = weight * s; },
        [weight](float4& d, float4 s, UInt32) { d = s * weight; });
}

void MirrorGoalTransform(xform* x, int goal)
{
    // The reflection turns a foot's or hand's own frame inside out; c turns it back.
    const float4 c = goal < kLeftHandGoal ? F4(0.0F, 1.0F, 0.0F, 0.0F) : F4(0.0F, 0.0F, 1.0F, 0.0F);
    x->t.x = -x->t.x;
    // Mirroring c negates it, and c times c is -1, so a second call gives q * (-c) * c = q, with
    // its original sign. For an identity rotation the result is c itself.
    x->q = Normalize(QuatMul(HumanPoseOperationsDetail::MirrorRotation(x->q), c));
}

void MirrorHumanPose(HumanPose* pose)
{
    using namespace HumanPoseOperationsDetail;
    // These muscles have no partner on the other side: they stay in their slots and change at most
    // their sign.
    for (int m = 0; m < 18; ++m)
        pose->m_DoFArray[m] *= MirrorSignTable[m];
    // The distance between the first left and first right muscle is also the length of the block,
    // so both sides must be contiguous, adjacent and in the same order. Exchanged limb muscles
    // need no sign change here.
    for (int i = 0; i < kRightUpperLegFrontBack - kLeftUpperLegFrontBack; ++i)
        std::swap(pose->m_DoFArray[kLeftUpperLegFrontBack + i], pose->m_DoFArray[kRightUpperLegFrontBack + i]);
    for (int i = 0; i < kRightShoulderDownUp - kLeftShoulderDownUp; ++i)
        std::swap(pose->m_DoFArray[kLeftShoulderDownUp + i], pose->m_DoFArray[kRightShoulderDownUp + i]);

    std::swap(pose->m_GoalArray[kLeftFootGoal].m_X, pose->m_GoalArray[kRightFootGoal].m_X);
    std::swap(pose->m_GoalArray[kLeftHandGoal].m_X, pose->m_GoalArray[kRightHandGoal].m_X);
    // The correction depends on foot or hand, not on the side, so it makes no difference that the
    // goals were exchanged before.
    for (int g = 0; g < kGoalCount; ++g)
        MirrorGoalTransform(&pose->m_GoalArray[g].m_X, g);
    // The root gets no frame correction and no renormalisation: only signs change, so mirroring
    // twice restores it bit for bit.
    pose->m_RootX.t.x = -pose->m_RootX.t.x;
    pose->m_RootX.q = MirrorRotation(pose->m_RootX.q);

    // Only the finger arrays change sides; m_Grab stays with its hand.
    std::swap(pose->m_LeftHandPose.m_DoFArray, pose->m_RightHandPose.m_DoFArray);
    // Negated for all seven, since the unpaired ones are reflected too; only the legs and
    // shoulders then change places.
    for (float4& t : pose->m_TDoFArray)
        t.x = -t.x;
    std::swap(pose->m_TDoFArray[kLeftUpperLegTDoF], pose->m_TDoFArray[kRightUpperLegTDoF]);
    std::swap(pose->m_TDoFArray[kLeftShoulderTDoF], pose->m_TDoFArray[kRightShoulderTDoF]);
}

void ClearHumanPoseForBlend(HumanPose* accumulator)
{
    using namespace HumanPoseOperationsDetail;
    Transforms(accumulator, accumulator, [](xform& d, const xform&, UInt32) {
        d.t = kZero4;
        d.q = kZero4; // not the identity: the first input sets the hemisphere
        // AccumulateHumanPose leaves scales alone, so a finished blend has scale 1 whatever its
        // inputs had.
        d.s = kOne4;
    });
    Values(
        accumulator, accumulator, [](float& d, float, UInt32) { d = 0.0F; },
        [](float4& d, float4, UInt32) { d = kZero4; });
}

void AccumulateHumanPose(HumanPose* accumulator, const HumanPose* source, float weight)
{
    using namespace HumanPoseOperationsDetail;
    Transforms(accumulator, source, [weight](xform& d, const xform& s, UInt32) {
        d.t = d.t + s.t * weight;
        // The reference is the running sum, not the first input, so the order of inputs can matter
        // when rotations lie far apart.
        d.q = d.q + SameHemisphere(s.q, d.q) * weight;
    });
    Values(
        accumulator, source, [weight](float& d, float s, UInt32) { d += weight * s; },
        [weight](float4& d, float4 s, UInt32) { d = d + s * weight; });
}

void FinishHumanPoseBlend(HumanPose* accumulator, const float* weightSum)
{
    using namespace HumanPoseOperationsDetail;
    // Clamped so that a weight sum above 1 adds nothing rather than pulling the rotation away from
    // the identity.
    const float r = std::clamp(1.0F - *weightSum, 0.0F, 1.0F);
    Transforms(accumulator, accumulator, [r](xform& d, const xform&, UInt32) {
        // One input (0.6, 0, 0, 0.8) at weight 0.5 with a sum of 0.5 gives (0.3, 0, 0, 0.4 + 0.5),
        // normalised to about (0.316, 0, 0, 0.949). Translations and values get no such share and
        // stay at half.
        d.q = NormalizeRotationOrIdentity(d.q + F4(0.0F, 0.0F, 0.0F, r));
    });
}

void OverrideHumanPose(HumanPose* destination, const HumanPose* source, float weight, const HumanPoseFieldMask* mask)
{
    using namespace HumanPoseOperationsDetail;
    // Written as a negation so that a NaN weight also returns here.
    if (!(weight > 0.0F))
        return;
    const HumanPoseFieldMask& m = *mask;
    // From full weight on, masked fields are copied exactly, without the rounding of a blend, and
    // a weight above 1 does not extrapolate.
    if (weight >= 1.0F)
    {
        Transforms(destination, source, [&m](xform& d, const xform& s, UInt32 bit) {
            if (MaskBit(m, bit))
                d = s;
        });
        Values(
            destination, source,
            [&m](float& d, float s, UInt32 bit) {
                if (MaskBit(m, bit))
                    d = s;
            },
            [&m](float4& d, float4 s, UInt32 bit) {
                if (MaskBit(m, bit))
                    d = s;
            });
        return;
    }
    const float w = weight;
    Transforms(destination, source, [&m, w](xform& d, const xform& s, UInt32 bit) {
        if (!MaskBit(m, bit))
            return;
        d.t = d.t + (s.t - d.t) * w;
        // Interpolates along the straight line between the two rotations and normalises. Aligning
        // the source with the destination first makes the blend take the shorter way round.
        d.q = Normalize(d.q + (SameHemisphere(s.q, d.q) - d.q) * w);
        d.s = d.s + (s.s - d.s) * w;
    });
    Values(
        destination, source,
        [&m, w](float& d, float s, UInt32 bit) {
            // At w = 0.25 a value of 4 overridden by 8 becomes 0.75 * 4 + 0.25 * 8 = 5.
            if (MaskBit(m, bit))
                d = (1.0F - w) * d + w * s;
        },
        [&m, w](float4& d, float4 s, UInt32 bit) {
            if (MaskBit(m, bit))
                d = d * (1.0F - w) + s * w;
        });
}

void AddHumanPoseLayer(HumanPose* destination, const HumanPose* source, float weight, const HumanPoseFieldMask* mask)
{
    using namespace HumanPoseOperationsDetail;
    if (!(weight > 0.0F))
        return;
    const HumanPoseFieldMask& m = *mask;
    const float w = weight;
    Transforms(destination, source, [&m, w](xform& d, const xform& s, UInt32 bit) {
        // The scaled source goes on the right, so it acts in the destination's own frame. Unlike
        // OverrideHumanPose there is no upper limit: a weight of 2 adds the values twice.
        if (MaskBit(m, bit))
            d = Compose(d, ScaledXform(s, w));
    });
    Values(
        destination, source,
        [&m, w](float& d, float s, UInt32 bit) {
            if (MaskBit(m, bit))
                d += w * s;
        },
        [&m, w](float4& d, float4 s, UInt32 bit) {
            if (MaskBit(m, bit))
                d = d + s * w;
        });
}
} // namespace kinovar
