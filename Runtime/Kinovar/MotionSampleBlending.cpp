/*
 * Blends motion samples field by field, with two flags and a mask reduced to one Participation
 * record that decides which fields take part. A weighted blend has to run in order:
 * MotionSampleClearForBlend empties the destination, MotionSampleAccumulate adds each input, and
 * MotionSampleFinishBlend takes the caller's weight sum and makes the sums usable.
 * MotionSampleLayer instead moves an existing destination towards one source, with
 * MotionSampleCopy as its full-weight case. The transforms go through one shared walk, so these
 * operations agree on which flag governs which.
 */
#include "Runtime/Kinovar/MotionSampleBlending.h"

#include "Runtime/Kinovar/HumanPoseOperations.h"

#include <algorithm>

namespace kinovar
{
using namespace math;

namespace MotionSampleBlendingDetail
{
const float4 kZero4 = {0.0F, 0.0F, 0.0F, 0.0F};
const float4 kOne4 = {1.0F, 1.0F, 1.0F, 1.0F};

struct Participation
{
    // common gates the velocities and positionYWeight, humanScalars gates positionXZWeight and the
    // foot rates; the other four gate transforms.
    bool common, motion, root, leftFoot, rightFoot, humanScalars;
};

Participation Of(bool motionFlag, bool humanFlag, const HumanPoseFieldMask& mask)
{
    Participation p;
    const bool rootBit = MaskBit(mask, kMaskRootBit);
    // The human side needs the root bit to bring in the common fields: humanFlag alone with that
    // bit clear gives common false while humanScalars stays true.
    p.common = motionFlag || (humanFlag && rootBit);
    p.motion = motionFlag;
    p.root = humanFlag && rootBit;
    p.leftFoot = humanFlag && MaskHasLeftFootGoal(mask);
    p.rightFoot = humanFlag && MaskHasRightFootGoal(mask);
    p.humanScalars = humanFlag;
    return p;
}

// The seven blended transforms with whether each takes part.
template<typename F>
void Transforms(MotionSample& d, const MotionSample& s, const Participation& p, F f)
{
    // f is called even for a transform that takes no part, because MotionSampleFinishBlend still
    // has to give those a usable rotation.
    f(d.motionX, s.motionX, p.motion);
    f(d.motionStartX, s.motionStartX, p.motion);
    f(d.motionStopX, s.motionStopX, p.motion);
    f(d.rootX, s.rootX, p.root);
    // targetX has no mask test of its own and follows the root.
    f(d.targetX, s.targetX, p.root);
    f(d.leftFootX, s.leftFootX, p.leftFoot);
    f(d.rightFootX, s.rightFootX, p.rightFoot);
}

// The source rotation in the destination's hemisphere; a zero dot product counts as positive.
float4 Aligned(float4 source, float4 destination)
{
    // q and -q are the same rotation, but summed they cancel: half of each gives zero, which has
    // no direction to normalise.
    return SignBit(Dot4(destination, source)) ? -source : source;
}

// Weight plays no part: a source rate of 0.9 lifts a destination rate of 0.2 to 0.9 however
// lightly that source counts.
void MaxFootRates(MotionSample& d, const MotionSample& s)
{
    for (int i = 0; i < 4; ++i)
        d.footRates[i] = std::max(d.footRates[i], s.footRates[i]);
}
} // namespace MotionSampleBlendingDetail

void MotionSampleReset(MotionSample& sample)
{
    sample.deltaTime = 0.0F;
    sample.velocity = MotionSampleBlendingDetail::kZero4;
    sample.angularVelocity = MotionSampleBlendingDetail::kZero4;
    for (xform* x : {&sample.motionX, &sample.motionStartX, &sample.motionStopX, &sample.rootX, &sample.leftFootX,
                     &sample.rightFootX, &sample.targetX})
        *x = IdentityXform();
    sample.positionYWeight = 0.0F;
    sample.positionXZWeight = 0.0F;
}

void MotionSampleClearForBlend(MotionSample& sample)
{
    using namespace MotionSampleBlendingDetail;
    sample.velocity = kZero4;
    sample.angularVelocity = kZero4;
    // Rotations start at zero, not identity, so they hold a pure weighted sum; scale starts at one
    // because accumulation does not add to it.
    for (xform* x : {&sample.motionX, &sample.motionStartX, &sample.motionStopX, &sample.rootX, &sample.leftFootX,
                     &sample.rightFootX, &sample.targetX})
        *x = xform{kZero4, kZero4, kOne4};
    sample.positionYWeight = 0.0F;
    sample.positionXZWeight = 0.0F;
    for (float& rate : sample.footRates)
        rate = 0.0F;
}

void MotionSampleAccumulate(MotionSample& destination, const MotionSample& source, float weight, bool motionFlag,
                            bool humanFlag, const HumanPoseFieldMask& mask)
{
    using namespace MotionSampleBlendingDetail;
    const Participation p = Of(motionFlag, humanFlag, mask);
    if (p.common)
    {
        destination.velocity = destination.velocity + source.velocity * weight;
        destination.angularVelocity = destination.angularVelocity + source.angularVelocity * weight;
        destination.positionYWeight += weight * source.positionYWeight;
    }
    Transforms(destination, source, p, [weight](xform& d, const xform& s, bool takesPart) {
        if (!takesPart)
            return;
        d.t = d.t + s.t * weight;
        d.q = d.q + Aligned(s.q, d.q) * weight;
    });
    if (p.humanScalars)
    {
        destination.positionXZWeight += weight * source.positionXZWeight;
        MaxFootRates(destination, source);
    }
}

void MotionSampleFinishBlend(MotionSample& destination, bool motionFlag, bool humanFlag, const HumanPoseFieldMask& mask,
                             float weightSum)
{
    using namespace MotionSampleBlendingDetail;
    const Participation p = Of(motionFlag, humanFlag, mask);
    // The position weights are divided by the sum, while velocities and translations stay plain
    // sums. One input of 0.8 at weight 0.5 accumulates 0.4, and dividing by 0.5 restores 0.8.
    if (p.common && weightSum > 0.0F)
        destination.positionYWeight /= weightSum;
    // Weight short of 1 is filled with identity rotation: a sum of 0.25 adds 0.75 to w, and with
    // no inputs the zero rotation becomes (0, 0, 0, 1).
    const float r = std::clamp(1.0F - weightSum, 0.0F, 1.0F);
    Transforms(destination, destination, p, [r](xform& d, const xform&, bool takesPart) {
        if (takesPart)
            d.q = NormalizeRotationOrIdentity(d.q + F4(0.0F, 0.0F, 0.0F, r));
        else if (Dot4(d.q, d.q) == 0.0F)
            d.q = F4(0.0F, 0.0F, 0.0F, 1.0F); // cleared, and no input reached it
    });
    if (humanFlag && weightSum > 0.0F)
        destination.positionXZWeight /= weightSum;
}

void MotionSampleCopy(MotionSample& destination, const MotionSample& source, bool motionFlag, bool humanFlag,
                      const HumanPoseFieldMask& mask)
{
    using namespace MotionSampleBlendingDetail;
    const Participation p = Of(motionFlag, humanFlag, mask);
    if (p.common)
    {
        destination.velocity = source.velocity;
        destination.angularVelocity = source.angularVelocity;
        destination.positionYWeight = source.positionYWeight;
    }
    Transforms(destination, source, p, [](xform& d, const xform& s, bool takesPart) {
        // The whole transform is taken, scale included, unlike in MotionSampleAccumulate.
        if (takesPart)
            d = s;
    });
    if (p.humanScalars)
    {
        destination.positionXZWeight = source.positionXZWeight;
        std::copy(source.footRates, source.footRates + 4, destination.footRates);
    }
}

void MotionSampleLayer(MotionSample& destination, const MotionSample& source, float weight, bool motionFlag,
                       bool humanFlag, const HumanPoseFieldMask& mask)
{
    using namespace MotionSampleBlendingDetail;
    // At full weight the source replaces the foot rates too; below it they take the larger value,
    // even at weight 0, since that step precedes the weight test.
    if (weight >= 1.0F)
    {
        MotionSampleCopy(destination, source, motionFlag, humanFlag, mask);
        return;
    }
    const Participation p = Of(motionFlag, humanFlag, mask);
    if (p.humanScalars)
        MaxFootRates(destination, source);
    // Without weight the layer leaves everything else exactly as it was.
    if (!(weight > 0.0F))
        return;
    const float w = weight;
    auto lerp = [w](float4 d, float4 s) { return d + (s - d) * w; };
    if (p.common)
    {
        destination.velocity = lerp(destination.velocity, source.velocity);
        destination.angularVelocity = lerp(destination.angularVelocity, source.angularVelocity);
        destination.positionYWeight += w * (source.positionYWeight - destination.positionYWeight);
    }
    Transforms(destination, source, p, [&](xform& d, const xform& s, bool takesPart) {
        if (!takesPart)
            return;
        d.t = lerp(d.t, s.t);
        // Negating the source on a negative dot product keeps the mix on the shorter arc; the
        // straight-line mix changes the length, so the result is normalised.
        const float4 q = Dot4(d.q, s.q) < 0.0F ? -s.q : s.q;
        d.q = NormalizeRotationOrIdentity(d.q + (q - d.q) * w);
        d.s = lerp(d.s, s.s);
    });
    if (p.humanScalars)
        destination.positionXZWeight += w * (source.positionXZWeight - destination.positionXZWeight);
}
} // namespace kinovar
