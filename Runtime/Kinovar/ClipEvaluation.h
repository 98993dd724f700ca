#pragma once
// Evaluating a muscle clip at a time: playback time into clip time (loop, cycle offset, reverse),
// transforms assembled from the motion, root and goal channels at a clip time or from the clip's
// start and stop values, and an evaluated value array (one float per curve) into a human pose.
//
//   float normalized, cycles;
//   float t = ClipTimeFromNormalized(input.time, c.m_StartTime, c.m_StopTime,
//                                    input.cycleOffset + c.m_CycleOffset, c.m_LoopTime, input.speed,
//                                    input.time < 0.0F, &normalized, &cycles);
//   xform root = EvaluateRootXAt(c, memory, t);
//
// A channel without a curve reads 0 (1 for a quaternion's w); quaternions are normalised without
// any correction of their sign.

#include "Runtime/Kinovar/ClipMuscleConstant.h"
#include "Runtime/Kinovar/ClipSampling.h"

namespace kinovar
{
// What the clip playable hands to one evaluation of a muscle clip.
struct ClipEvalInput
{
    float time = 0.0F;         // normalised: 1 is one clip length
    float previousTime = 0.0F; // normalised time of the previous evaluation
    SInt32 targetIndex = 0;    // 0 motion, 1 body, 2 to 5 the goals
    float targetTime = 0.0F;
    float speed = 1.0F; // its sign is the direction
    bool mirror = false;
    float cycleOffset = 0.0F; // added to the clip's own
};

// The clip time of a normalised time; normalized and cycles (the whole cycles, with loop) come back
// through the pointers. timeIsNegative adds one cycle to a looping fraction. A NaN time (or cycle
// offset) maps to the clip's start (its stop at a negative speed), in cycle 0.
float ClipTimeFromNormalized(float time, float startTime, float stopTime, float cycleOffset, bool loop, float speed,
                             bool timeIsNegative, float* normalized, float* cycles);

xform EvaluateMotionXAt(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
xform EvaluateRootXAt(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime);
xform EvaluateGoalXAt(const ClipMuscleConstant& constant, ClipMemory& memory, float clipTime, int goal);
xform MotionXAtClipStart(const ClipMuscleConstant& constant);
xform MotionXAtClipStop(const ClipMuscleConstant& constant);
xform RootXAtClipStart(const ClipMuscleConstant& constant);
xform RootXAtClipStop(const ClipMuscleConstant& constant);
// The start or stop values of a goal's channels (0 to 3).
xform GoalXAtClipStart(const ClipMuscleConstant& constant, int goal);
xform GoalXAtClipStop(const ClipMuscleConstant& constant, int goal);

// Root, goal transforms (scale, weights and hints left), muscles, fingers and translation DoFs from
// one float per curve; the look-at and grab fields are not written. count bounds the values read.
void HumanPoseFromChannelValues(const ClipMuscleConstant& constant, const float* values, UInt32 count, HumanPose& pose);
void HumanPoseFromDeltaStarts(const ClipMuscleConstant& constant, const ValueDelta* deltas, UInt32 count,
                              HumanPose& pose);
} // namespace kinovar
