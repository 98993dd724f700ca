#pragma once
// Solvers of a three-node limb (top, middle, end: upper arm, elbow, hand) on a local and a global
// pose of one skeleton: a soft stretch toward a goal out of reach, two-bone inverse kinematics
// blended by weight, and a hint that turns the chain about its own axis so that the middle node
// points toward a position. Each needs valid globals of the chain (and of top's ancestors) on
// entry and leaves the local pose holding the result; the caller recomputes the globals.
//
//   SkeletonPoseComputeGlobalChain(skeleton, local, global, hand, shoulder);
//   SkeletonTwoBoneIK(skeleton, shoulder, elbow, hand, goal, 1.0F, local, global);

#include "Runtime/Kinovar/Skeleton.h"

namespace kinovar
{
// Lengthens the local translations of middle and end by at most 1 + stretch toward target.
void SkeletonTwoBoneStretch(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& target,
                            const float4& stretch, SkeletonPose& localPose, SkeletonPose& globalPose);
// Bends middle and aims top so that end reaches target, blended by weight in [0, 1].
void SkeletonTwoBoneIK(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& target,
                       float weight, SkeletonPose& localPose, SkeletonPose& globalPose);
// Turns top about the chain axis toward hint; nothing changes while the chain is straighter than
// threshold (a fraction of its length).
void SkeletonTwoBoneHint(const Skeleton& skeleton, SInt32 top, SInt32 middle, SInt32 end, const float4& hint,
                         float weight, SkeletonPose& localPose, SkeletonPose& globalPose, float threshold);
} // namespace kinovar
