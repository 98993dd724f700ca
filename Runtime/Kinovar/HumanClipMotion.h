#pragma once
// Humanoid clip motion: the evaluated curves of a humanoid clip become a human pose relative to
// a motion transform, whose root motion is measured like a generic clip's. Without motion curves
// the motion transform is the body made level, offset and optionally set on the lower foot. The
// same evaluation samples the target of target matching, mirrors on request, blends the loop seam
// with the clip's delta pose and measures how fast the feet move.
//
//   SamplePreviousHumanFrames(clip, input, sample, memory);   // before the current curves
//   SampleClip(*clip.m_Clip, memory, clipTime, output);
//   EvaluateHumanMotion(clip, input, output.m_Values, output.m_Count, sample, pose, memory);

#include "Runtime/Kinovar/RootMotion.h"

namespace kinovar
{
// previousMotionX, rootX, leftFootX and rightFootX at the previous time.
void SamplePreviousHumanFrames(const ClipMuscleConstant& constant, const ClipEvalInput& input, MotionSample& sample,
                               ClipMemory& memory);
// values holds one float per curve at the current time. Writes the pose and deltaTime, the
// velocities, previousMotionX, motionX, rootX, the feet, targetX, positionXZWeight (without motion
// curves) and footRates of the sample.
void EvaluateHumanMotion(const ClipMuscleConstant& constant, const ClipEvalInput& input, const float* values,
                         UInt32 valueCount, MotionSample& sample, HumanPose& pose, ClipMemory& memory);

// The inverse of a unit-scale transform.
xform InverseXForm(const xform& x);
} // namespace kinovar
