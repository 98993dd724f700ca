/*
 * Maps playback time to clip time and assembles transforms and human poses from a muscle clip's
 * channels. A channel number goes through the clip's index array to a curve, and a small reader
 * function turns the curve into a value. The transform and pose code is written once over that
 * reader, so sampled curves, stored start and stop values, and caller arrays differ only in the
 * function passed in.
 */
#include "Runtime/Kinovar/ClipEvaluation.h"

#include <algorithm>
#include <cmath>

namespace kinovar
{
using namespace math;

namespace ClipEvaluationDetail
{
// First channels of two transforms. Each takes seven in a row, three for the translation and four
// for the quaternion, so motion is 0 to 6 and root 7 to 13.
enum
{
    kMotionChannel = 0,
    kRootChannel = 7
};

// Reads channel values through a function of the curve index; a missing channel gives fallback.
template<typename Read>
float Channel(const ClipMuscleConstant& constant, int channel, float fallback, Read read)
{
    // A negative index marks a channel without a curve, and the reader is never called for it.
    const SInt32 curve = constant.m_IndexArray[channel];
    return curve < 0 ? fallback : read(UInt32(curve));
}

template<typename Read>
xform TransformFrom(const ClipMuscleConstant& constant, int first, Read read)
{
    xform x;
    x.t = F4(Channel(constant, first, 0.0F, read), Channel(constant, first + 1, 0.0F, read),
             Channel(constant, first + 2, 0.0F, read), 0.0F);
    const float4 q = F4(Channel(constant, first + 3, 0.0F, read), Channel(constant, first + 4, 0.0F, read),
                        Channel(constant, first + 5, 0.0F, read), Channel(constant, first + 6, 1.0F, read));
    // Scales the quaternion to length 1: (0, 0, 0, 2) has a squared length of 4 and is multiplied
    // by 0.5. With none of its four channels present it is (0, 0, 0, 1), no rotation.
    x.q = q * rsqrt(Dot4(q, q));
    x.s = F4(1.0F, 1.0F, 1.0F, 1.0F);
    return x;
}

xform SampledAt(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime, int first)
{
    const Clip* clip = constant.m_Clip.Get();
    return TransformFrom(constant, first, [&](UInt32 curve) {
        return clip != nullptr ? SampleClipCurve(*clip, memory, curve, clipTime) : 0.0F;
    });
}

// Takes the stored values at one end of the clip, so no curve is sampled and no ClipMemory is
// needed. Curves past the delta count read 0.
xform FromDeltas(const ClipMuscleConstant& constant, int first, bool stop)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    const UInt32 count = constant.m_ValueArrayDeltaSize;
    return TransformFrom(constant, first, [&](UInt32 curve) {
        return curve < count ? (stop ? deltas[curve].m_Stop : deltas[curve].m_Start) : 0.0F;
    });
}

template<typename Read>
void PoseFrom(const ClipMuscleConstant& constant, HumanPose& pose, Read read)
{
    auto value = [&](int channel) { return Channel(constant, channel, 0.0F, read); };
    const xform root = TransformFrom(constant, kRootChannel, read);
    pose.m_RootX = root;
    for (int g = 0; g < kGoalCount; ++g)
    {
        // Goals follow one another seven channels apart, so goal 2 starts at kFirstGoalChannel +
        // 14.
        const xform goal = TransformFrom(constant, kFirstGoalChannel + 7 * g, read);
        // Copies the two parts separately, because assigning the whole transform would also
        // overwrite the goal's scale.
        pose.m_GoalArray[g].m_X.t = goal.t;
        pose.m_GoalArray[g].m_X.q = goal.q;
    }
    for (int m = 0; m < kMuscleCount; ++m)
        pose.m_DoFArray[m] = value(kFirstBodyMuscleChannel + m);
    for (int i = 0; i < kHandDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = value(kFirstLeftFingerChannel + i);
        pose.m_RightHandPose.m_DoFArray[i] = value(kFirstRightFingerChannel + i);
    }
    for (int k = 0; k < kTDoFCount; ++k)
    {
        // Three channels per entry: entry 2 starts six after the first.
        const int c = kFirstTDoFChannel + 3 * k;
        pose.m_TDoFArray[k] = F4(value(c), value(c + 1), value(c + 2), 0.0F);
    }
}
} // namespace ClipEvaluationDetail

float ClipTimeFromNormalized(float time, float startTime, float stopTime, float cycleOffset, bool loop, float speed,
                             bool timeIsNegative, float* normalized, float* cycles)
{
    // Without loop the time is clamped and the cycle offset is not used. The argument order
    // matters: std::max and std::min return their first argument when a comparison with NaN fails,
    // so a NaN gets through to the check below.
    float position = std::min(std::max(time, 0.0F), 1.0F);
    float whole = 0.0F;
    if (loop)
    {
        // modf cuts towards zero and both parts keep the sign. 2.75 gives 0.75 in cycle 2; -1.25
        // gives -0.25 and cycle -1, and the added 1 moves the position to 0.75. A looping time of
        // exactly 1 is position 0 again, while without loop it is the clip's end.
        const float fraction = std::modf(time + cycleOffset, &whole);
        position = fraction + (timeIsNegative ? 1.0F : 0.0F);
    }
    // A time (or cycle offset) that is not a number plays from the clip's start, in no cycle.
    if (std::isnan(position))
    {
        position = 0.0F;
        whole = 0.0F;
    }
    // Done after the NaN check, so a NaN time at negative speed ends at position 1, the clip's
    // stop. An ordinary 0.25 becomes 0.75, and normalized reports that reversed position.
    if (SignBit(speed))
        position = 1.0F - position;
    if (normalized != nullptr)
        *normalized = position;
    if (cycles != nullptr)
        *cycles = whole;
    // With a start of 1 and a stop of 3, position 0.75 gives 1 + 0.75 * 2 = 2.5.
    return startTime + position * (stopTime - startTime);
}

xform EvaluateMotionXAt(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return ClipEvaluationDetail::SampledAt(constant, memory, clipTime, ClipEvaluationDetail::kMotionChannel);
}

xform EvaluateRootXAt(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime)
{
    return ClipEvaluationDetail::SampledAt(constant, memory, clipTime, ClipEvaluationDetail::kRootChannel);
}

// The goal number is not checked; it only shifts the first channel.
xform EvaluateGoalXAt(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime, int goal)
{
    return ClipEvaluationDetail::SampledAt(constant, memory, clipTime, kFirstGoalChannel + 7 * goal);
}

xform MotionXAtClipStart(const ClipMuscleConstant& constant)
{
    return ClipEvaluationDetail::FromDeltas(constant, ClipEvaluationDetail::kMotionChannel, false);
}

xform MotionXAtClipStop(const ClipMuscleConstant& constant)
{
    return ClipEvaluationDetail::FromDeltas(constant, ClipEvaluationDetail::kMotionChannel, true);
}

xform RootXAtClipStart(const ClipMuscleConstant& constant)
{
    return ClipEvaluationDetail::FromDeltas(constant, ClipEvaluationDetail::kRootChannel, false);
}

xform RootXAtClipStop(const ClipMuscleConstant& constant)
{
    return ClipEvaluationDetail::FromDeltas(constant, ClipEvaluationDetail::kRootChannel, true);
}

xform GoalXAtClipStart(const ClipMuscleConstant& constant, int goal)
{
    return ClipEvaluationDetail::FromDeltas(constant, kFirstGoalChannel + 7 * goal, false);
}

xform GoalXAtClipStop(const ClipMuscleConstant& constant, int goal)
{
    return ClipEvaluationDetail::FromDeltas(constant, kFirstGoalChannel + 7 * goal, true);
}

// The values are indexed by curve, not by channel, and a curve at or past count reads 0.
void HumanPoseFromChannelValues(const ClipMuscleConstant& constant, const float* values, UInt32 count, HumanPose& pose)
{
    ClipEvaluationDetail::PoseFrom(constant, pose, [&](UInt32 curve) { return curve < count ? values[curve] : 0.0F; });
}

// Uses the deltas passed in, not the clip's own; the clip supplies just the mapping from channels
// to curves.
void HumanPoseFromDeltaStarts(const ClipMuscleConstant& constant, const ValueDelta* deltas, UInt32 count,
                              HumanPose& pose)
{
    ClipEvaluationDetail::PoseFrom(constant, pose,
                                   [&](UInt32 curve) { return curve < count ? deltas[curve].m_Start : 0.0F; });
}
} // namespace kinovar
