#pragma once
// A node's local rotation as three joint values and back. A node with axes has a joint frame
// (pre- and post-rotation), a sign per axis and per-axis limits: the joint rotation is
// conj(pre) * q * post, parameterised by its axes type, and each angle is divided by the limit on
// its side so that the limits map to -1 and 1.
//
//   float4 values = SkeletonGetDoF(skeleton, localPose, knee);
//   values.y = 0.0F;
//   SkeletonSetDoF(skeleton, localPose, values, knee);

#include "Runtime/Kinovar/Skeleton.h"

namespace kinovar
{
// The node's axes, null for a node without (or outside the skeleton).
const SkeletonAxes* SkeletonNodeAxes(const Skeleton& skeleton, SInt32 node);
// Values x, y, z of the node's local rotation; w is 0.
float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& localPose, SInt32 node);
// Replaces the node's local rotation by the rotation of the values (t and s stay).
void SkeletonSetDoF(const Skeleton& skeleton, SkeletonPose& localPose, const float4& values, SInt32 node);
// Turns rotation by the shortest arc so that its joint X axis points like reference's.
void SkeletonAlignAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, SInt32 node);
} // namespace kinovar
