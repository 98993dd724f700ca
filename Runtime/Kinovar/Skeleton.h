#pragma once
// Skeletons and their poses. A skeleton is a flat array of nodes, parents before children, with
// 32-bit ids and optional joint frames (axes); a pose holds one transform per node, relative to
// the parent (local) or to the skeleton's root space (global). The conversions between the two
// spaces run over the whole skeleton or over one chain of ancestors, in place or not.
//
//   SkeletonPose* local = CreateSkeletonPose(skeleton, allocator);
//   SkeletonPoseComputeGlobal(skeleton, *local, *global);
//   SkeletonPoseComputeLocalChain(skeleton, *global, *local, hand, shoulder);
//   DestroySkeletonPose(local, allocator);

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/KinovarMath.h"
#include "Runtime/Kinovar/OffsetPtr.h"

namespace kinovar
{
enum AxesType
{
    kAxesTangent = 0,
    kAxesSwingTwist = 1,
    kAxesTwistSwing = 2,
    kAxesEulerZYX = 3
};

struct SkeletonNode
{
    SInt32 m_ParentIndex = -1;
    SInt32 m_AxesIndex = -1;
};
static_assert(sizeof(SkeletonNode) == 8, "stored record");

// Joint frame and limits of a node (see SkeletonAxes.h).
struct alignas(16) SkeletonAxes
{
    float4 m_PreRotation;
    float4 m_PostRotation;
    float4 m_Sign;
    float4 m_LimitMin;
    float4 m_LimitMax;
    float m_Length;
    SInt32 m_AxesType;
};
static_assert(sizeof(SkeletonAxes) == 96, "stored record");

struct Skeleton
{
    UInt32 m_NodeCount = 0;
    OffsetPtr<SkeletonNode> m_NodeArray;
    OffsetPtr<UInt32> m_IDArray;
    UInt32 m_AxesCount = 0;
    OffsetPtr<SkeletonAxes> m_AxesArray;
};

struct SkeletonPose
{
    UInt32 m_XformCount = 0;
    OffsetPtr<xform> m_XformArray;
};

struct SkeletonMatrixPose
{
    UInt32 m_MatrixCount = 0;
    OffsetPtr<float4x4> m_MatrixArray;
};

// Identity poses with one entry per node; null when the allocator has no room.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator);

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
// destination[indexArray[i]] := source[i] for i < count; entries of -1 or beyond either pose are
// skipped.
void SkeletonPoseCopyIndexed(const SkeletonPose& source, SkeletonPose& destination, UInt32 count,
                             const SInt32* indexArray);
void SkeletonPoseToMatrixPose(const SkeletonPose& source, SkeletonMatrixPose& destination);
void SkeletonPoseToMatrixPoseIndexed(const SkeletonPose& source, SkeletonMatrixPose& destination, UInt32 count,
                                     const SInt32* indexArray);

// Lowest index with that id, or -1.
SInt32 SkeletonFindNode(const Skeleton& skeleton, UInt32 id);
// out[i] := the node of toSkeleton with the id of fromSkeleton's node i (or -1).
void SkeletonBuildIndexArray(SInt32* out, const Skeleton& fromSkeleton, const Skeleton& toSkeleton);
// out (toSkeleton's count) := -1, then out[indexArray[i]] := i; the higher i wins.
void SkeletonBuildReverseIndexArray(SInt32* out, const SInt32* indexArray, const Skeleton& fromSkeleton,
                                    const Skeleton& toSkeleton);

// Whole skeleton: node 0 is copied, every later node composed with its parent in index order.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose);
void SkeletonMatrixPoseComputeGlobal(const Skeleton& skeleton, const SkeletonMatrixPose& localPose,
                                     SkeletonMatrixPose& globalPose);

// Chains from node up to top (up to the root when top is no ancestor). The global chains work top
// first and need top's parent valid in the destination; the local chains work node first and read
// only the global source, so source and destination may be the same pose.
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose,
                                    SInt32 node, SInt32 top);
void SkeletonMatrixPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonMatrixPose& localPose,
                                          SkeletonMatrixPose& globalPose, SInt32 node, SInt32 top);
void SkeletonPoseComputeGlobalRotationChain(const Skeleton& skeleton, const SkeletonPose& localPose,
                                            SkeletonPose& globalPose, SInt32 node, SInt32 top);
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose,
                                   SInt32 node, SInt32 top);
void SkeletonMatrixPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonMatrixPose& globalPose,
                                         SkeletonMatrixPose& localPose, SInt32 node, SInt32 top);
void SkeletonPoseComputeLocalRotationChain(const Skeleton& skeleton, const SkeletonPose& globalPose,
                                           SkeletonPose& localPose, SInt32 node, SInt32 top);
} // namespace kinovar
