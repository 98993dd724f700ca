#pragma once
// Combining the motion samples of several clips the way their poses are combined: reset, clear
// for accumulation, weighted accumulation, finishing a weighted sum, an override layer and copy.
// Which fields take part is told by two flags and the layer's human body mask:
//   common fields (velocities, positionYWeight)   motionFlag, or humanFlag with mask bit 0
//   motion group (motionX, motionStartX/StopX)   motionFlag
//   human root group (rootX, targetX)             humanFlag with mask bit 0
//   left / right foot (leftFootX / rightFootX)    humanFlag with mask bit 53 / 54
//   human scalars (positionXZWeight, footRates)   humanFlag
// deltaTime and previousMotionX are never blended.
//
//   MotionSampleClearForBlend(mix);
//   MotionSampleAccumulate(mix, walk, 0.6F, true, true, mask);
//   MotionSampleAccumulate(mix, run, 0.4F, true, true, mask);
//   MotionSampleFinishBlend(mix, true, true, mask, 1.0F);

#include "Runtime/Kinovar/Human.h"
#include "Runtime/Kinovar/RootMotion.h"

namespace kinovar
{
// deltaTime 0, zero velocities and weights, identity transforms; previousMotionX and footRates stay.
void MotionSampleReset(MotionSample& sample);
// Zero velocities, weights and footRates; the seven blended transforms t 0, q (0, 0, 0, 0), s 1.
void MotionSampleClearForBlend(MotionSample& sample);
void MotionSampleAccumulate(MotionSample& destination, const MotionSample& source, float weight, bool motionFlag,
                            bool humanFlag, const HumanPoseFieldMask& mask);
// Rotations that received no weight at all (still of zero length) end as the identity, whether
// they took part or not.
void MotionSampleFinishBlend(MotionSample& destination, bool motionFlag, bool humanFlag, const HumanPoseFieldMask& mask,
                             float weightSum);
void MotionSampleLayer(MotionSample& destination, const MotionSample& source, float weight, bool motionFlag,
                       bool humanFlag, const HumanPoseFieldMask& mask);
void MotionSampleCopy(MotionSample& destination, const MotionSample& source, bool motionFlag, bool humanFlag,
                      const HumanPoseFieldMask& mask);
} // namespace kinovar
