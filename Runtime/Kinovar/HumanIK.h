#pragma once
// The human IK pass over a skeleton pose: the spine, chest, neck, head and eyes turn toward the
// pose's look-at position, then the feet and hands reach their position goals (stretch, two-bone
// IK, knee and elbow hints) and take their rotation goals, whose twist the forearm or lower leg
// takes over. The look-at position and the goals are in the space of the global pose.
//
//   SkeletonPoseComputeGlobal(skeleton, local, global);
//   SolveHumanIK(rig, pose, local, global, scratch);   // local and global edited in place
//
// The rig must have Hips, Spine, Head and every limb bone of a goal with a positive weight.

#include "Runtime/Kinovar/Human.h"

namespace kinovar
{
void SolveHumanIK(const HumanRig& rig, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose,
                  SkeletonPose& scratchPose);
// The rotation about pivot that turns the look from origin (along -axis in frame) toward target,
// its vector part scaled by weight->x; normalised.
float4 LookAtRotation(const float4* pivot, const float4* origin, const float4* frame, const float4* axis,
                      const float4* target, const float4* weight);

// Sets the end bone of a goal's limb to the wanted global rotation and moves the twist about the
// bone axis onto the middle bone. The global pose is only read.
void SetLimbEndRotation(const HumanRig& rig, const float4* wanted, int goal, SkeletonPose& localPose,
                        const SkeletonPose& globalPose, SkeletonPose& scratchPose);
// Moves the end bone's twist onto the middle bone while the end keeps its orientation relative to
// the limb's top bone; stops once the twist is under toleranceDegrees.
void TransferEndTwist(const HumanRig& rig, SkeletonPose& localPose, SkeletonPose& scratchPose, SInt32 middleBone,
                      SInt32 endBone, float toleranceDegrees, int iterations);
} // namespace kinovar
