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
const float kSmallW = 9.99999997e-07F;

// A transform and the two feet that may lower it, each foot relative to body.
void LowerToFeet(xform& levelled, const xform& body, const xform& left, const xform& right)
{
    const xform inverse = InverseXForm(levelled);
    const float yL = MultiplyXForm(inverse, MultiplyXForm(body, left)).t.y;
    const float yR = MultiplyXForm(inverse, MultiplyXForm(body, right)).t.y;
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
    r.t = QuatMulVec(r.q, F4(-x.t.x, -x.t.y, -x.t.z, 0.0F));
    r.s = F4(1.0F, 1.0F, 1.0F, 1.0F);
    return r;
}

void SamplePreviousHumanFrames(const ClipMuscleConstant& constant, const ClipEvalInput& input, MotionSample& sample,
                               ClipMemory& memory)
{
    const float time = ComputeClipTimes(constant, input).previousClipTime;
    sample.previousMotionX = EvaluateMotionXAt(constant, memory, time);
    sample.rootX = EvaluateRootXAt(constant, memory, time);
    sample.leftFootX = EvaluateGoalXAt(constant, memory, time, kLeftFootGoal);
    sample.rightFootX = EvaluateGoalXAt(constant, memory, time, kRightFootGoal);
}

void EvaluateHumanMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, const float* values,
                         UInt32 valueCount, MotionSample& sample, HumanPose& pose, ClipMemory& memory)
{
    using namespace HumanClipMotionDetail;
    const ClipTimes times = ComputeClipTimes(constant, input);
    const bool mirror = input.mirror != constant.m_Mirror;
    const bool hasMotion = ClipHasMotionChannels(constant);

    HumanPoseFromChannelValues(constant, values, valueCount, pose);

    // Body transforms: start, stop, previous, current.
    const xform bodyStart = constant.m_StartX;
    const xform bodyStop = MultiplyXForm(constant.m_StartX, InverseXForm(constant.m_DeltaPose.m_RootX));
    const xform bodyPrevious = sample.rootX;
    const xform bodyCurrent = pose.m_RootX;

    xform start, stop, previous, current;
    if (hasMotion)
    {
        start = MotionXAtClipStart(constant);
        stop = MotionXAtClipStop(constant);
        previous = sample.previousMotionX;
        current = EvaluateMotionXAt(constant, memory, times.currentClipTime);
    }
    else
    {
        start = bodyStart;
        stop = bodyStop;
        previous = bodyPrevious;
        current = bodyCurrent;
        LevelRootTransforms(constant, start, stop, previous, current);
        if (constant.m_HeightFromFeet)
        {
            const HumanGoal* deltaGoals = constant.m_DeltaPose.m_GoalArray;
            LowerToFeet(start, bodyStart, constant.m_LeftFootStartX, constant.m_RightFootStartX);
            LowerToFeet(stop, bodyStop,
                        MultiplyXForm(constant.m_LeftFootStartX, InverseXForm(deltaGoals[kLeftFootGoal].m_X)),
                        MultiplyXForm(constant.m_RightFootStartX, InverseXForm(deltaGoals[kRightFootGoal].m_X)));
            LowerToFeet(previous, bodyPrevious, sample.leftFootX, sample.rightFootX);
            LowerToFeet(current, bodyCurrent, pose.m_GoalArray[kLeftFootGoal].m_X,
                        pose.m_GoalArray[kRightFootGoal].m_X);
        }
    }

    // The pose relative to the current motion transform; the previous feet relative to the previous.
    const xform bodyInMotion = MultiplyXForm(InverseXForm(current), bodyCurrent);
    pose.m_RootX = bodyInMotion;
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        const float4 scale = goal.m_X.s;
        goal.m_X = MultiplyXForm(bodyInMotion, goal.m_X);
        goal.m_X.s = scale;
    }
    const xform previousBody = MultiplyXForm(InverseXForm(previous), bodyPrevious);
    sample.leftFootX = MultiplyXForm(previousBody, sample.leftFootX);
    sample.rightFootX = MultiplyXForm(previousBody, sample.rightFootX);

    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        HumanPose seam;
        InitHumanPose(seam);
        ScaleHumanPose(&seam, &constant.m_DeltaPose, times.currentPosition);
        AddHumanPose(&pose, &pose, &seam);
    }

    // The target of target matching, in the current motion frame.
    {
        const bool negative = input.targetTime < 0.0F;
        float targetPosition = 0.0F, targetWhole = 0.0F;
        const float targetClipTime = ClipTimeFromNormalized(
            input.targetTime, constant.m_StartTime, constant.m_StopTime, input.cycleOffset + constant.m_CycleOffset,
            constant.m_LoopTime, input.speed, negative, &targetPosition, &targetWhole);
        const xform targetBody = EvaluateRootXAt(constant, memory, targetClipTime);
        xform target;
        if (input.targetIndex <= 0)
        {
            if (hasMotion)
                target = EvaluateMotionXAt(constant, memory, targetClipTime);
            else
            {
                xform levelStart = bodyStart, levelStop = bodyStop, levelPrevious = bodyPrevious;
                target = targetBody;
                LevelRootTransforms(constant, levelStart, levelStop, levelPrevious, target);
            }
        }
        else if (input.targetIndex == 1)
            target = targetBody;
        else
        {
            int goal = std::min(input.targetIndex, 5) - 2;
            if (mirror)
                goal ^= 1; // left and right exchanged: 0 with 1, 2 with 3
            target = MultiplyXForm(targetBody, EvaluateGoalXAt(constant, memory, targetClipTime, goal));
        }
        if (constant.m_LoopTime && constant.m_LoopBlend)
        {
            float currentWhole = 0.0F;
            std::modf(input.time + input.cycleOffset + constant.m_CycleOffset, &currentWhole);
            const float k = std::fmin(std::fabs(targetWhole - currentWhole), 1e9F);
            // One cycle later the clip starts where this one stopped.
            xform cycle = MultiplyXForm(bodyStop, InverseXForm(bodyStart));
            if (targetWhole < currentWhole)
                cycle = InverseXForm(cycle);
            target = MultiplyXForm(RepeatXForm(cycle, int(k)), target);
        }
        sample.targetX = MultiplyXForm(InverseXForm(current), target);
    }

    // Root motion of the motion transform.
    xform delta;
    if (constant.m_LoopTime)
    {
        xform loopStart = start, loopStop = stop;
        if ((times.cycles < 0.0F) != (input.speed < 0.0F))
            std::swap(loopStart, loopStop);
        delta = LoopAwareDelta(current, previous, loopStart, loopStop, int(std::fmin(std::fabs(times.cycles), 1e9F)));
    }
    else
        delta = input.previousTime == input.time ? IdentityXform() : DeltaXForm(previous, current);
    RestrictDelta(constant, !hasMotion, delta);
    const float range = constant.m_StopTime - constant.m_StartTime;
    sample.deltaTime = input.speed != 0.0F ? (input.time - input.previousTime) * range / std::fabs(input.speed) : 0.0F;
    VelocitiesFromDelta(sample, delta);
    sample.previousMotionX = previous;
    sample.motionX = current;
    if (!hasMotion)
        sample.positionXZWeight = constant.m_LoopBlendPositionXZ ? 0.0F : 1.0F;

    // The previous feet carried into the current motion frame.
    const xform back = InverseXForm(delta);
    xform previousLeft = MultiplyXForm(back, sample.leftFootX);
    xform previousRight = MultiplyXForm(back, sample.rightFootX);

    if (mirror)
    {
        sample.velocity.x = -sample.velocity.x;
        sample.angularVelocity.y = -sample.angularVelocity.y;
        sample.angularVelocity.z = -sample.angularVelocity.z;
        MirrorPlain(sample.targetX);
        std::swap(sample.leftFootX, sample.rightFootX);
        MirrorGoalTransform(&sample.leftFootX, kLeftFootGoal);
        MirrorGoalTransform(&sample.rightFootX, kRightFootGoal);
        std::swap(previousLeft, previousRight);
        MirrorGoalTransform(&previousLeft, kLeftFootGoal);
        MirrorGoalTransform(&previousRight, kRightFootGoal);
        MirrorHumanPose(&pose);
    }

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
} // namespace kinovar
