#pragma once
// The synthetic humanoid with its local, global and scratch poses, starting at the rest pose.

#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/SkeletonAxes.h"
#include "Runtime/Kinovar/Testing/HumanRigBuilder.h"

#include <cmath>
#include <cstring>

namespace kinovar
{
namespace test
{
class HumanPoseFixture
{
public:
    HumanPoseFixture() : m_Heap(kMemAnimation) {}

    // Poses for the builder's current rig, local at rest and global computed.
    const HumanRig& Start()
    {
        const HumanRig& rig = m_Builder.Get();
        m_Local = MakePose(*rig.m_RigSkeleton, m_Heap);
        m_Global = MakePose(*rig.m_RigSkeleton, m_Heap);
        m_Scratch = MakePose(*rig.m_RigSkeleton, m_Heap);
        SkeletonPoseCopy(*rig.m_RestPose, *m_Local);
        Refresh();
        return rig;
    }
    void Refresh() { SkeletonPoseComputeGlobal(Skeleton(), *m_Local, *m_Global); }

    const kinovar::Skeleton& Skeleton() { return *m_Builder.Get().m_RigSkeleton; }
    xform& Local(SInt32 bone) { return m_Local->m_XformArray[size_t(HumanRigBuilder::NodeOf(bone))]; }
    xform& Global(SInt32 bone) { return m_Global->m_XformArray[size_t(HumanRigBuilder::NodeOf(bone))]; }
    float4 DoF(SInt32 bone) { return SkeletonGetDoF(Skeleton(), *m_Local, HumanRigBuilder::NodeOf(bone)); }
    void SetDoF(SInt32 bone, float4 values)
    {
        SkeletonSetDoF(Skeleton(), *m_Local, values, HumanRigBuilder::NodeOf(bone));
    }
    // The bone's joint frame in the global pose.
    float4 JointFrame(SInt32 bone)
    {
        const SkeletonAxes* axes = SkeletonNodeAxes(Skeleton(), HumanRigBuilder::NodeOf(bone));
        return math::Normalize(math::QuatMul(Global(bone).q, axes->m_PostRotation));
    }

    bool LocalEquals(const SkeletonPose& other) const
    {
        return std::memcmp(m_Local->m_XformArray.Get(), other.m_XformArray.Get(),
                           sizeof(xform) * m_Local->m_XformCount) == 0;
    }

    HumanRigBuilder m_Builder;
    memory::KinovarAllocator m_Heap;
    PosePtr m_Local{nullptr, PoseDeleter{nullptr}};
    PosePtr m_Global{nullptr, PoseDeleter{nullptr}};
    PosePtr m_Scratch{nullptr, PoseDeleter{nullptr}};
};

// The angle between two rotations, 0 to pi, whatever their signs (and accurate near 0).
inline float RotationAngle(float4 a, float4 b)
{
    const float4 r = math::QuatMul(math::QuatConj(a), b);
    return 2.0F * std::atan2(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), std::fabs(r.w));
}
} // namespace test
} // namespace kinovar
