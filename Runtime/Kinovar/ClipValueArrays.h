#pragma once
// Moving values between a clip's curve samples, value arrays and skeleton poses. A clip's curve
// index table says, per value of each type, which curve (the first of three or four consecutive
// ones) feeds it; a transform binding says, per skeleton node, which position, quaternion and scale
// value holds its transform.
//
//   ValueArrayFromClipSamples(defaults, samples, sampleCount, table, stride, values, mask, false);
//   SkeletonPoseToValueArray(skeleton, pose, bindings, values);
//
// Every index is checked against the arrays it addresses; one out of range counts as absent.

#include "Runtime/Kinovar/ClipMuscleConstant.h"
#include "Runtime/Kinovar/Skeleton.h"
#include "Runtime/Kinovar/ValueArray.h"

namespace kinovar
{
// Per value of each type the first curve index, -1 without a curve; each array holds as many
// entries as the value array has values of its type (Euler indices and rotation orders one per
// quaternion).
struct ClipCurveIndexTable
{
    const SInt16* m_PositionIndex = nullptr;
    const SInt16* m_QuaternionIndex = nullptr;
    const SInt16* m_EulerIndex = nullptr;    // three curves of Euler angles in degrees
    const SInt16* m_RotationOrder = nullptr; // 0 to 5, with the Euler indices
    const SInt16* m_ScaleIndex = nullptr;
    const SInt16* m_FloatIndex = nullptr;
    const SInt16* m_IntIndex = nullptr; // the curve's value selects an entry of the lookup table
    const UInt8* m_IntegerLookup = nullptr;
    UInt32 m_IntegerLookupSize = 0; // bytes
};

// The value indices of one node's transform, -1 where it is not animated.
struct SkeletonTransformBinding
{
    SInt32 m_PositionIndex = -1;
    SInt32 m_QuaternionIndex = -1;
    SInt32 m_ScaleIndex = -1;
};

// Euler angles in degrees (x, y, z) as a quaternion, composed in the given rotation order (0 to 5;
// others count as 0).
float4 QuaternionFromEulerDegrees(float4 degrees, int order);

// Every position, quaternion, scale, float and int value from the samples, or from the defaults
// where the clip has no curve; the mask marks sampled values true and defaulted ones with
// defaultMaskValue. Bools are left as they are.
void ValueArrayFromClipSamples(const ValueArray& defaults, const float* samples, UInt32 sampleCount,
                               const ClipCurveIndexTable& table, UInt32 integerStride, ValueArray& values,
                               ValueArrayMask& mask, bool defaultMaskValue);
// Whether the clip's curves give every position, quaternion (by its four curves), scale and float
// value of the layout within sampleCount samples, and the layout has no int values: a clip's
// values are then all sampled, whatever the defaults, and BlendClipSamples may stand for
// ValueArrayFromClipSamples into a working array followed by ValueArrayBlend of it.
bool ClipSamplesEveryValue(const ClipCurveIndexTable& table, const ValueArray& layout, UInt32 sampleCount);
// Adds the values of a clip that samples every value of the sum's layout (ClipSamplesEveryValue)
// to a blend with weight w: the sums ValueArrayBlend makes of them.
void BlendClipSamples(const float* samples, const ClipCurveIndexTable& table, ValueArray& sum,
                      ValueArrayWeight& weights, ValueArrayMask& readyMask, float w);
// For every masked position, quaternion, scale and float value: the clip's start, stop and
// reference values (the start without a reference pose).
void ValueArrayFromClipDeltas(const ClipMuscleConstant& constant, const ClipCurveIndexTable& table,
                              const ValueArrayMask& mask, ValueArray& start, ValueArray& stop, ValueArray& reference);

void SkeletonPoseToValueArray(const Skeleton& skeleton, const SkeletonPose& pose,
                              const SkeletonTransformBinding* bindings, ValueArray& values);
// The chain from node up to (not including) stopNode, root-most first. nodeMap gives each chain
// node's avatar node, whose binding names the values; an unbound part comes from defaultPose.
void SkeletonPoseFromValueArrayChain(const Skeleton& chainSkeleton, const SkeletonPose& defaultPose,
                                     const ValueArray& values, const SkeletonTransformBinding* bindings,
                                     const SInt32* nodeMap, SkeletonPose& pose, SInt32 node, SInt32 stopNode);
void SkeletonPoseToValueArrayChain(const Skeleton& chainSkeleton, const SkeletonPose& pose,
                                   const SkeletonTransformBinding* bindings, const SInt32* nodeMap, ValueArray& values,
                                   SInt32 node, SInt32 stopNode);
} // namespace kinovar
