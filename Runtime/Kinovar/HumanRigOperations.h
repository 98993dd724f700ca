#pragma once
// Operations that tie the human vocabulary to one skeleton through its rig: muscle values into the
// local rotations of bone and finger nodes, the muscles of absent optional bones moved onto their
// neighbours, the body transform (centre of mass and body rotation) of a global pose, the default
// knee and elbow hints, and the spread of the limbs' twist along each limb.
//
//   FoldMissingBoneMuscles(rig, pose);
//   HumanMusclesToSkeletonPose(rig, pose, local);
//   SkeletonPoseComputeGlobal(*rig.m_RigSkeleton, local, global);
//   xform body;
//   ComputeBodyX(body, rig, global);
//
// The rig's required bones (Hips, Spine, Head, legs, feet, arms, hands) are used without a test.

#include "Runtime/Kinovar/Human.h"

namespace kinovar
{
void HumanMusclesToSkeletonPose(const HumanRig& rig, const HumanPose& pose, SkeletonPose& localPose);
void BoneMusclesToSkeletonPose(const HumanRig& rig, const HumanPose& pose, SkeletonPose& localPose, SInt32 bone);
void HandMusclesToSkeletonPose(const HandRig& handRig, const Skeleton& skeleton, const HandPose& pose,
                               SkeletonPose& localPose);
void FoldMissingBoneMuscles(const HumanRig& rig, HumanPose& pose);

void ComputeBodyX(xform& bodyX, const HumanRig& rig, const SkeletonPose& globalPose);
float4 BoneSegmentCentre(const HumanRig& rig, const SkeletonPose& globalPose, SInt32 bone);
float4 ComputeBodyRotation(const HumanRig& rig, const SkeletonPose& globalPose);
float4 ComputeGoalHint(const HumanRig& rig, const SkeletonPose& globalPose, SInt32 goal);

// The bone keeps share->x of its twist value; its child takes the rest and keeps its orientation
// relative to the bone's parent. Overwrites rotations of scratchPose.
void DistributeTwist(const HumanRig& rig, SkeletonPose& localPose, SkeletonPose& scratchPose, SInt32 bone, SInt32 child,
                     const float4* share);
void DistributeLimbTwist(const HumanRig& rig, SkeletonPose& localPose, SkeletonPose& scratchPose);

// The rotation of a 3x3 frame given by its columns, normalised.
float4 QuatFromAxes(const float4& x, const float4& y, const float4& z);
} // namespace kinovar
