/*
 * Turns two evaluation times of a clip into the motion between them, stored as velocities.
 * EvaluateGenericMotion drives the work: it maps the times into the clip, evaluates the transforms
 * there and at the clip's ends, joins them to one delta across loop boundaries, restricts that
 * delta and divides it by the time covered. The transforms come from the motion channels, or else
 * from the root channels after levelling. The transform helpers ignore scale and return scale one.
 */
#include "Runtime/Kinovar/RootMotion.h"

#include "Runtime/Kinovar/HumanPoseOperations.h"

#include <cmath>

namespace kinovar
{
using namespace math;

namespace RootMotionDetail
{
const float kSmallW = 9.99999997e-07F;
const float4 kZero4 = {0.0F, 0.0F, 0.0F, 0.0F};
const float4 kOne4 = {1.0F, 1.0F, 1.0F, 1.0F};
const float4 kUp = {0.0F, 1.0F, 0.0F, 0.0F};

// Replaces only an exact 0, the w of a half turn. For q = (0, 1, 0, 0) the quotient y / w is about
// 1e6, and normalising it with w = 1 gives nearly the same half turn again.
float Divisor(float w)
{
    return w == 0.0F ? kSmallW : w;
}
} // namespace RootMotionDetail

ClipTimes ComputeClipTimes(const ClipMuscleConstant& constant, const ClipEvalInput& input)
{
    ClipTimes times;
    const float cycleOffset = input.cycleOffset + constant.m_CycleOffset;
    // Both times land in the cycle the current time decides, also when playing backwards over 0.
    const bool negative = input.time < 0.0F;
    float previousWhole = 0.0F, currentWhole = 0.0F;
    times.previousClipTime =
        ClipTimeFromNormalized(input.previousTime, constant.m_StartTime, constant.m_StopTime, cycleOffset,
                               constant.m_LoopTime, input.speed, negative, &times.previousPosition, &previousWhole);
    times.currentClipTime =
        ClipTimeFromNormalized(input.time, constant.m_StartTime, constant.m_StopTime, cycleOffset, constant.m_LoopTime,
                               input.speed, negative, &times.currentPosition, &currentWhole);
    // Positions 0.9 and then 1.1 have the whole parts 0 and 1, so one boundary was crossed; the
    // result is negative when the position runs back. Without looping no boundary counts.
    times.cycles = constant.m_LoopTime ? currentWhole - previousWhole : 0.0F;
    return times;
}

// The result is expressed in a's frame, so MultiplyXForm(a, DeltaXForm(a, b)) leads back to b. The
// conjugate is the inverse only for a unit rotation, which a.q must therefore be.
xform DeltaXForm(const xform& a, const xform& b)
{
    const float4 inverse = QuatConj(a.q);
    xform d;
    d.t = QuatMulVec(inverse, b.t - a.t);
    d.q = Normalize(QuatMul(inverse, b.q));
    d.s = RootMotionDetail::kOne4;
    return d;
}

xform MultiplyXForm(const xform& a, const xform& b)
{
    xform r;
    r.t = a.t + QuatMulVec(a.q, b.t);
    // Normalising at each product keeps rounding errors from growing over long chains.
    r.q = Normalize(QuatMul(a.q, b.q));
    r.s = RootMotionDetail::kOne4;
    return r;
}

xform RepeatXForm(const xform& x, int count)
{
    if (count < 1)
        return IdentityXform();
    // Short runs multiply copy after copy; long ones (a playback far from its start) square, so
    // that the work grows with the digits of count only.
    if (count <= 16)
    {
        xform r = x;
        for (int i = 1; i < count; ++i)
            r = MultiplyXForm(r, x);
        return r;
    }
    // For count 37 this calls itself with x^2 and 18, then with x^4 and 9, which gives x^36; the
    // odd count adds the last x. Powers of one transform commute, so the side of that factor does
    // not matter.
    const xform half = RepeatXForm(MultiplyXForm(x, x), count / 2);
    return count % 2 == 0 ? half : MultiplyXForm(half, x);
}

// For 3 cycles the path is previous to stop, two full runs from start to stop, then start to
// current. Subtracting previous from current directly would lose the full runs and jump back at
// each boundary.
xform LoopAwareDelta(const xform& current, const xform& previous, const xform& start, const xform& stop, int cycles)
{
    if (cycles <= 0)
        return DeltaXForm(previous, current);
    const xform toStop = DeltaXForm(previous, stop);
    const xform fromStart = DeltaXForm(start, current);
    if (cycles == 1)
        return MultiplyXForm(toStop, fromStart);
    return MultiplyXForm(MultiplyXForm(toStop, RepeatXForm(DeltaXForm(start, stop), cycles - 1)), fromStart);
}

float4 AngularVelocityFromRotation(float4 q, float deltaTime)
{
    q = Normalize(q);
    const float4 v = F4(q.x, q.y, q.z, 0.0F);
    const float length = Length(v);
    // Without a rotation there is no axis, and without time no rate; both would divide by zero
    // below.
    if (length == 0.0F || deltaTime == 0.0F)
        return RootMotionDetail::kZero4;
    const float angle = 2.0F * asinA(length);
    return v * (angle / length / deltaTime);
}

// The argument is already multiplied by the time: its direction is the axis and its length the
// angle in radians.
float4 RotationFromAngularVelocity(float4 w)
{
    const float angle = Length(w);
    if (angle == 0.0F)
        return F4(0.0F, 0.0F, 0.0F, 1.0F);
    const float4 axis = w * (1.0F / angle);
    const float s = sinA(angle * 0.5F);
    return F4(axis.x * s, axis.y * s, axis.z * s, cosA(angle * 0.5F));
}

// Reads sample.deltaTime, which must be set before. A move of 0.5 in 0.25 seconds gives velocity
// 2; with deltaTime 0 the delta is lost and both velocities are zero.
void VelocitiesFromDelta(MotionSample& sample, const xform& delta)
{
    const float dt = sample.deltaTime;
    sample.velocity = dt != 0.0F ? delta.t * (1.0F / dt) : RootMotionDetail::kZero4;
    sample.velocity.w = 0.0F;
    sample.angularVelocity = AngularVelocityFromRotation(delta.q, dt);
}

xform DeltaFromVelocities(const MotionSample& sample)
{
    xform d;
    d.t = sample.velocity * sample.deltaTime;
    d.q = RotationFromAngularVelocity(sample.angularVelocity * sample.deltaTime);
    d.s = RootMotionDetail::kOne4;
    return d;
}

float4 TranslationFromVelocity(const MotionSample& sample)
{
    return sample.velocity * sample.deltaTime;
}

void VelocityFromTranslation(MotionSample& sample, float4 translation)
{
    sample.velocity = sample.deltaTime != 0.0F ? translation * (1.0F / sample.deltaTime) : RootMotionDetail::kZero4;
}

float4 LevelRotation(float4 q)
{
    // Where the rotation sends up; the shortest arc from up to there is the tilt.
    const float4 up =
        F4(2.0F * (q.x * q.y - q.z * q.w), 2.0F * (q.y * q.y + q.w * q.w - 0.5F), 2.0F * (q.y * q.z + q.x * q.w), 0.0F);
    const float4 tilt = NormalizeRotationOrIdentity(FromTo(RootMotionDetail::kUp, up));
    // The rotation is tilt * heading, so multiplying by the inverse tilt from the left leaves the
    // turn about y. Dropping x and z afterwards removes what rounding left there.
    const float4 heading = QuatMul(QuatConj(tilt), q);
    return NormalizeRotationOrIdentity(F4(0.0F, heading.y, 0.0F, heading.w));
}

// The order matters: all four are levelled first, the offsets are then taken from the start before
// it moves, and the others are pinned to the start only after it has been adjusted.
void LevelRootTransforms(const ClipMuscleConstant& constant, xform& start, xform& stop, xform& previous, xform& current)
{
    xform* all[] = {&start, &stop, &previous, &current};
    for (xform* x : all)
        x->q = LevelRotation(x->q);

    const float a = wrapA(constant.m_OrientationOffsetY * 0.0174532924F);
    // Halves the angle for the quaternion: 90 degrees become 1.5708, h is 0.7854 and the offset
    // (0, 0.7071, 0, 0.7071).
    const float h = std::fmin(std::fmax(a * 0.5F, -1.57079637F), 1.57079637F);
    float4 offset = F4(0.0F, sinA(h), 0.0F, cosA(h));
    // Cancels the start's own heading, so that the start ends up turned by exactly the offset.
    if (constant.m_KeepOriginalOrientation)
        offset = Normalize(QuatMul(offset, QuatConj(start.q)));
    float4 shift = F4(0.0F, constant.m_Level, 0.0F, 0.0F);
    // Puts the start at height m_Level: with a start at 0.9 and a level of 0.1 the shift is -0.8
    // for all four transforms.
    if (constant.m_KeepOriginalPositionY)
        shift.y = constant.m_Level - start.t.y;
    if (constant.m_KeepOriginalPositionXZ)
    {
        shift.x = -start.t.x;
        shift.z = -start.t.z;
    }
    for (xform* x : all)
    {
        x->t = x->t + shift;
        x->q = Normalize(QuatMul(offset, x->q));
    }

    // A component pinned to the start is equal in all four transforms, so it adds nothing to the
    // delta, not even across a loop.
    xform* followers[] = {&stop, &previous, &current};
    for (xform* x : followers)
    {
        if (constant.m_LoopBlendOrientation)
            x->q = start.q;
        if (constant.m_LoopBlendPositionY)
            x->t.y = start.t.y;
        if (constant.m_LoopBlendPositionXZ)
        {
            x->t.x = start.t.x;
            x->t.z = start.t.z;
        }
    }
}

void RestrictDelta(const ClipMuscleConstant& constant, bool hasRoot, xform& delta)
{
    const float w = RootMotionDetail::Divisor(delta.q.w);
    // Dividing by w gives tangents of the half angle, and q and -q give the same ones. Setting w
    // to 1 and normalising below turns them back into a rotation with positive w.
    float4 q = F4(delta.q.x / w, delta.q.y / w, delta.q.z / w, 0.0F);
    // Depends on the root channels being there, even when the delta itself came from the motion
    // channels.
    if (hasRoot)
    {
        q.x = 0.0F;
        q.z = 0.0F;
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0F;
        if (constant.m_LoopBlendPositionXZ)
        {
            delta.t.x = 0.0F;
            delta.t.z = 0.0F;
        }
        if (constant.m_LoopBlendOrientation)
            q.y = 0.0F;
    }
    q.w = 1.0F;
    delta.q = Normalize(q);
}

void EvaluateGenericMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, MotionSample& sample,
                           ClipMemory& memory)
{
    const bool hasMotion = ClipHasMotionChannels(constant);
    const bool hasRoot = ClipHasRootChannels(constant);
    // Written before the early return, so a clip without either kind of channel reports no motion.
    // deltaTime, motionStartX and motionStopX then keep what the caller put there.
    sample.motionX = IdentityXform();
    sample.velocity = RootMotionDetail::kZero4;
    sample.angularVelocity = RootMotionDetail::kZero4;
    if (!hasMotion && !hasRoot)
        return;

    const ClipTimes times = ComputeClipTimes(constant, input);
    xform start, stop, previous, current;
    if (hasMotion)
    {
        start = MotionXAtClipStart(constant);
        stop = MotionXAtClipStop(constant);
        previous = EvaluateMotionXAt(constant, memory, times.previousClipTime);
        current = EvaluateMotionXAt(constant, memory, times.currentClipTime);
    }
    else
    {
        start = RootXAtClipStart(constant);
        stop = RootXAtClipStop(constant);
        previous = EvaluateRootXAt(constant, memory, times.previousClipTime);
        current = EvaluateRootXAt(constant, memory, times.currentClipTime);
        LevelRootTransforms(constant, start, stop, previous, current);
    }
    // Stored before the swap below, so the sample keeps the clip's own start and stop.
    sample.motionX = current;
    sample.motionStartX = start;
    sample.motionStopX = stop;

    xform delta;
    if (constant.m_LoopTime)
    {
        // Going from position 1.1 back to 0.9 at positive speed leaves through the clip's start
        // and comes in at its stop, so the two ends change roles.
        if ((times.cycles < 0.0F) != (input.speed < 0.0F))
            std::swap(start, stop);
        // The limit keeps the value within the range of int, outside which the conversion is
        // undefined.
        delta = LoopAwareDelta(current, previous, start, stop, int(std::fmin(std::fabs(times.cycles), 1e9F)));
    }
    else
        delta = input.previousTime == input.time ? IdentityXform() : DeltaXForm(previous, current);
    RestrictDelta(constant, hasRoot, delta);

    const float range = constant.m_StopTime - constant.m_StartTime;
    // Converts normalised time to seconds: 0.25 of a 2 second clip at speed 0.5 covers 0.25 * 2 /
    // 0.5 = 1 second. The sign follows the direction of time, not of speed. It must be set before
    // VelocitiesFromDelta divides by it.
    sample.deltaTime = input.speed != 0.0F ? (input.time - input.previousTime) * range / std::fabs(input.speed) : 0.0F;
    VelocitiesFromDelta(sample, delta);
}
} // namespace kinovar
