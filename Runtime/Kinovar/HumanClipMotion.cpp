/*
 * Turns the curve values of a humanoid clip into a pose relative to a motion transform and
 * measures that transform's root motion. SamplePreviousHumanFrames runs first and leaves the body
 * and feet of the previous time in the sample, where EvaluateHumanMotion reads them and then
 * rewrites the feet. There the body's four frames give the motion's four frames, the pose is
 * rebased onto the current one, and the seam, the target, the velocities, mirroring and the foot
 * rates follow. These steps change pose and sample in place, so their order matters.
 */
#include "Runtime/Kinovar/HumanClipMotion.h"

#include "Runtime/Kinovar/HumanPoseOperations.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kinovar
{
using namespace math;

namespace HumanClipMotionDetail
{
// Replaces a zero w in TurnAngle: the atan of the huge quotient is close to a quarter turn, which
// doubles to the half turn that w = 0 means.
const float kSmallW = 9.99999997e-07F;

// A transform and the two feet that may lower it, each foot relative to body.
void LowerToFeet(xform& levelled, const xform& body, const xform& left, const xform& right)
{
    const xform inverse = InverseXForm(levelled);
    const float yL = MultiplyXForm(inverse, MultiplyXForm(body, left)).t.y;
    const float yR = MultiplyXForm(inverse, MultiplyXForm(body, right)).t.y;
    // Zero takes part in the minimum, so feet above the frame don't raise it: heights -0.2 and
    // 0.05 lower it by 0.2, heights 0.1 and 0.05 leave it. Adding a local height to t.y relies on
    // the frame being level.
    levelled.t.y += std::fmin(0.0F, std::fmin(yL, yR));
}

// The reflection of x for sample transforms other than goals.
void MirrorPlain(xform& x)
{
    x.t.x = -x.t.x;
    x.q = F4(x.q.x, -x.q.y, -x.q.z, x.q.w);
}

float TurnAngle(const xform& from, const xform& to)
{
    // The ratios to w are the same for r and -r, so the sign of either quaternion doesn't matter.
    // A turn of 0.2 about y gives y / w = tan 0.1, and twice its atan is 0.2 again.
    const float4 r = QuatMul(QuatConj(from.q), to.q);
    const float w = r.w == 0.0F ? kSmallW : r.w;
    const float4 a = F4(std::atan(r.x / w), std::atan(r.y / w), std::atan(r.z / w), 0.0F);
    return 2.0F * std::sqrt(Dot3(a, a));
}

float Distance(const xform& from, const xform& to)
{
    const float4 d = to.t - from.t;
    return std::sqrt(Dot3(d, d));
}
} // namespace HumanClipMotionDetail

xform InverseXForm(const xform& x)
{
    xform r;
    r.q = QuatConj(x.q);
    // Undoes the translation in the turned frame; x.s isn't read, so a scale would not be undone.
    r.t = QuatMulVec(r.q, F4(-x.t.x, -x.t.y, -x.t.z, 0.0F));
    r.s = F4(1.0F, 1.0F, 1.0F, 1.0F);
    return r;
}

void SamplePreviousHumanFrames(const ClipMuscleConstant& constant, const ClipEvalInput& input, MotionSample& sample,
                               ClipMemory& memory)
{
    // The frames are stored as the curves give them, the body not levelled and the feet relative
    // to the body; EvaluateHumanMotion expects them so.
    const float time = ComputeClipTimes(constant, input).previousClipTime;
    sample.previousMotionX = EvaluateMotionXAt(constant, memory, time);
    sample.rootX = EvaluateRootXAt(constant, memory, time);
    sample.leftFootX = EvaluateGoalXAt(constant, memory, time, kLeftFootGoal);
    sample.rightFootX = EvaluateGoalXAt(constant, memory, time, kRightFootGoal);
}

namespace HumanClipMotionDetail
{
// The body's or the motion transform's frames: at the clip's start and stop, at the previous
// and the current time.
struct Frames
{
    xform start;
    xform stop;
    xform previous;
    xform current;
};

Frames BodyFrames(const ClipMuscleConstant& constant, const MotionSample& sample, const HumanPose& pose)
{
    // The delta root leads from the stop back to the start, hence the inverse: a start at z = 0
    // and a delta of z = -2 put the stop at z = 2.
    return Frames{constant.m_StartX, MultiplyXForm(constant.m_StartX, InverseXForm(constant.m_DeltaPose.m_RootX)),
                  sample.rootX, pose.m_RootX};
}

// The motion transform's frames: the motion curves', or without them the body's made level and
// optionally set on the lower foot.
Frames MotionFrames(const ClipMuscleConstant& constant, const ClipTimes& times, const MotionSample& sample,
                    const HumanPose& pose, const Frames& body, bool hasMotion, ClipMemory& memory)
{
    if (hasMotion)
        return Frames{MotionXAtClipStart(constant), MotionXAtClipStop(constant), sample.previousMotionX,
                      EvaluateMotionXAt(constant, memory, times.currentClipTime)};
    // A copy, because ToMotionFrames still needs the tilt and height that levelling takes out of
    // the motion.
    Frames motion = body;
    LevelRootTransforms(constant, motion.start, motion.stop, motion.previous, motion.current);
    if (constant.m_HeightFromFeet)
    {
        // Each frame is lowered by the feet of its own moment; the stop's feet follow from the
        // start's and the delta goals. All feet must still be relative to the body here, so this
        // has to precede ToMotionFrames.
        const HumanGoal* deltaGoals = constant.m_DeltaPose.m_GoalArray;
        LowerToFeet(motion.start, body.start, constant.m_LeftFootStartX, constant.m_RightFootStartX);
        LowerToFeet(motion.stop, body.stop,
                    MultiplyXForm(constant.m_LeftFootStartX, InverseXForm(deltaGoals[kLeftFootGoal].m_X)),
                    MultiplyXForm(constant.m_RightFootStartX, InverseXForm(deltaGoals[kRightFootGoal].m_X)));
        LowerToFeet(motion.previous, body.previous, sample.leftFootX, sample.rightFootX);
        LowerToFeet(motion.current, body.current, pose.m_GoalArray[kLeftFootGoal].m_X,
                    pose.m_GoalArray[kRightFootGoal].m_X);
    }
    return motion;
}

// The pose relative to the current motion transform; the previous feet relative to the previous.
void ToMotionFrames(HumanPose& pose, MotionSample& sample, const Frames& body, const Frames& motion)
{
    // motion.current * bodyInMotion gives body.current again: a body at z = 1.25 over a motion at
    // z = 1.2 leaves 0.05 in the pose.
    const xform bodyInMotion = MultiplyXForm(InverseXForm(motion.current), body.current);
    pose.m_RootX = bodyInMotion;
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        const float4 scale = goal.m_X.s;
        goal.m_X = MultiplyXForm(bodyInMotion, goal.m_X);
        goal.m_X.s = scale;
    }
    const xform previousBody = MultiplyXForm(InverseXForm(motion.previous), body.previous);
    sample.leftFootX = MultiplyXForm(previousBody, sample.leftFootX);
    sample.rightFootX = MultiplyXForm(previousBody, sample.rightFootX);
}

// The target of target matching, in the current motion frame.
xform SampleTarget(const ClipMuscleConstant& constant, const ClipEvalInput& input, const Frames& body,
                   const xform& current, bool hasMotion, bool mirror, ClipMemory& memory)
{
    const bool negative = input.targetTime < 0.0F;
    float targetPosition = 0.0F, targetWhole = 0.0F;
    const float targetClipTime = ClipTimeFromNormalized(input.targetTime, constant.m_StartTime, constant.m_StopTime,
                                                        input.cycleOffset + constant.m_CycleOffset, constant.m_LoopTime,
                                                        input.speed, negative, &targetPosition, &targetWhole);
    const xform targetBody = EvaluateRootXAt(constant, memory, targetClipTime);
    xform target;
    if (input.targetIndex <= 0)
    {
        if (hasMotion)
            target = EvaluateMotionXAt(constant, memory, targetClipTime);
        else
        {
            // LevelRootTransforms takes four frames at once, so the target goes in as the current
            // one and the other levelled copies are dropped.
            xform levelStart = body.start, levelStop = body.stop, levelPrevious = body.previous;
            target = targetBody;
            LevelRootTransforms(constant, levelStart, levelStop, levelPrevious, target);
        }
    }
    else if (input.targetIndex == 1)
        target = targetBody;
    else
    {
        // Indices 2 to 5 mean goals 0 to 3; larger ones count as 5, the right hand.
        int goal = std::min(input.targetIndex, 5) - 2;
        if (mirror)
            goal ^= 1; // left and right exchanged: 0 with 1, 2 with 3
        target = MultiplyXForm(targetBody, EvaluateGoalXAt(constant, memory, targetClipTime, goal));
    }
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        float currentWhole = 0.0F;
        std::modf(input.time + input.cycleOffset + constant.m_CycleOffset, &currentWhole);
        // Whole cycles between now and the target, capped so that the conversion to int can't
        // overflow. At time 0.2 a target at 1.2 gives k = 1.
        const float k = std::fmin(std::fabs(targetWhole - currentWhole), 1e9F);
        // One cycle later the clip starts where this one stopped.
        xform cycle = MultiplyXForm(body.stop, InverseXForm(body.start));
        if (targetWhole < currentWhole)
            cycle = InverseXForm(cycle);
        target = MultiplyXForm(RepeatXForm(cycle, int(k)), target);
    }
    return MultiplyXForm(InverseXForm(current), target);
}

// Root motion of the motion transform: the sample's time, velocities and frames; returns the
// delta.
xform MeasureRootMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, const ClipTimes& times,
                        const Frames& motion, bool hasMotion, MotionSample& sample)
{
    xform delta;
    if (constant.m_LoopTime)
    {
        xform loopStart = motion.start, loopStop = motion.stop;
        // The count is passed as a magnitude, so the order of the ends carries the direction: they
        // trade places when just one of cycles and speed is negative.
        if ((times.cycles < 0.0F) != (input.speed < 0.0F))
            std::swap(loopStart, loopStop);
        delta = LoopAwareDelta(motion.current, motion.previous, loopStart, loopStop,
                               int(std::fmin(std::fabs(times.cycles), 1e9F)));
    }
    else
        delta = input.previousTime == input.time ? IdentityXform() : DeltaXForm(motion.previous, motion.current);
    // Restricted first, so that the velocities and the feet carried along by EvaluateHumanMotion
    // follow the same delta.
    RestrictDelta(constant, !hasMotion, delta);
    const float range = constant.m_StopTime - constant.m_StartTime;
    // Normalized time becomes seconds: 0.4 to 0.5 of a one second clip at speed 1 is 0.1. Speed 0
    // counts as no elapsed time instead of dividing by zero.
    sample.deltaTime = input.speed != 0.0F ? (input.time - input.previousTime) * range / std::fabs(input.speed) : 0.0F;
    VelocitiesFromDelta(sample, delta);
    sample.previousMotionX = motion.previous;
    sample.motionX = motion.current;
    if (!hasMotion)
        sample.positionXZWeight = constant.m_LoopBlendPositionXZ ? 0.0F : 1.0F;
    return delta;
}

// The sample, the previous feet and the pose reflected left for right.
void MirrorMotion(MotionSample& sample, xform& previousLeft, xform& previousRight, HumanPose& pose)
{
    // A reflection in x flips a velocity along x, but an angular velocity along y and z. The
    // sample's motion transforms are left unmirrored.
    sample.velocity.x = -sample.velocity.x;
    sample.angularVelocity.y = -sample.angularVelocity.y;
    sample.angularVelocity.z = -sample.angularVelocity.z;
    MirrorPlain(sample.targetX);
    std::swap(sample.leftFootX, sample.rightFootX);
    MirrorGoalTransform(&sample.leftFootX, kLeftFootGoal);
    MirrorGoalTransform(&sample.rightFootX, kRightFootGoal);
    // Treated like the pose's feet, or the rates would compare a left foot with a right one.
    std::swap(previousLeft, previousRight);
    MirrorGoalTransform(&previousLeft, kLeftFootGoal);
    MirrorGoalTransform(&previousRight, kRightFootGoal);
    MirrorHumanPose(&pose);
}

// How fast each foot moves and turns from its previous transform (0 over no time).
void MeasureFootRates(MotionSample& sample, const HumanPose& pose, const xform& previousLeft,
                      const xform& previousRight)
{
    const float dt = sample.deltaTime;
    if (dt == 0.0F)
    {
        for (float& rate : sample.footRates)
            rate = 0.0F;
        return;
    }
    const xform& left = pose.m_GoalArray[kLeftFootGoal].m_X;
    const xform& right = pose.m_GoalArray[kRightFootGoal].m_X;
    sample.footRates[0] = Distance(previousLeft, left) / dt;
    sample.footRates[1] = TurnAngle(previousLeft, left) / dt;
    sample.footRates[2] = Distance(previousRight, right) / dt;
    sample.footRates[3] = TurnAngle(previousRight, right) / dt;
}
} // namespace HumanClipMotionDetail

void EvaluateHumanMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, const float* values,
                         UInt32 valueCount, MotionSample& sample, HumanPose& pose, ClipMemory& memory)
{
    using namespace HumanClipMotionDetail;
    const ClipTimes times = ComputeClipTimes(constant, input);
    // Two mirror requests cancel: with both set nothing is reflected at all.
    const bool mirror = input.mirror != constant.m_Mirror;
    const bool hasMotion = ClipHasMotionChannels(constant);

    HumanPoseFromChannelValues(constant, values, valueCount, pose);
    const Frames body = BodyFrames(constant, sample, pose);
    const Frames motion = MotionFrames(constant, times, sample, pose, body, hasMotion, memory);
    ToMotionFrames(pose, sample, body, motion);
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        // The delta pose comes in with the position in the cycle: a muscle delta of 0.5 adds 0.1
        // at position 0.2. The frames are already taken, so the root motion doesn't see it.
        HumanPose seam;
        InitHumanPose(seam);
        ScaleHumanPose(&seam, &constant.m_DeltaPose, times.currentPosition);
        AddHumanPose(&pose, &pose, &seam);
    }
    sample.targetX = SampleTarget(constant, input, body, motion.current, hasMotion, mirror, memory);
    const xform delta = MeasureRootMotion(constant, input, times, motion, hasMotion, sample);

    // The previous feet carried into the current motion frame.
    const xform back = InverseXForm(delta);
    // The sample's feet stay relative to the previous motion; only these copies move, so that both
    // ends of each foot rate lie in one frame.
    xform previousLeft = MultiplyXForm(back, sample.leftFootX);
    xform previousRight = MultiplyXForm(back, sample.rightFootX);
    if (mirror)
        MirrorMotion(sample, previousLeft, previousRight, pose);
    MeasureFootRates(sample, pose, previousLeft, previousRight);
}
} // namespace kinovar
