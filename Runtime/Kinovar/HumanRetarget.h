#pragma once
// A human pose onto one rig's skeleton: the local pose is rebuilt from the rig's rest pose, the
// muscle values and the root transform, with the hips placed so that the skeleton's body transform
// is the pose's root. Nothing of an earlier frame is used.
//
//   xform root = avatarRoot;   // the caller's copy
//   ApplyHumanPoseToSkeleton(rig, pose, nullptr, &root, work, local, global);
//   // local[0] is now work.m_RootX; global holds nothing meaningful

#include "Runtime/Kinovar/Human.h"

namespace kinovar
{
// goalSource, when given, supplies the goals and the final muscle, finger and translation values;
// the root and the hips' placement always come from source. work receives the values applied and
// keeps its look-at fields, goal weights and hints. globalPose is scratch.
void ApplyHumanPoseToSkeleton(const HumanRig& rig, const HumanPose& source, const HumanPose* goalSource,
                              const xform* rootX, HumanPose& work, SkeletonPose& localPose, SkeletonPose& globalPose);
// Adds the pose's translation DoFs to the local pose, each in the scaled joint frame of its
// reference bone; globalPose is scratch.
void ApplyTranslationDoF(const HumanRig& rig, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose);
} // namespace kinovar
