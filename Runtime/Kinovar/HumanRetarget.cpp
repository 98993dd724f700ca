/*
 * Writes a human pose into the local transforms of one rig's skeleton. Root and goals are scaled
 * and moved first; then the muscles are laid over the rest pose, and a global pose built from that
 * shows where the body sits, which fixes the hips. A goal source brings a second muscle pass after
 * the hips are placed, so its muscles cannot shift them. Translation DoFs follow, and node 0 takes
 * the root last.
 */
#include "Runtime/Kinovar/HumanRetarget.h"

#include "Runtime/Kinovar/HumanPoseOperations.h"
#include "Runtime/Kinovar/HumanRigOperations.h"
#include "Runtime/Kinovar/SkeletonAxes.h"

namespace kinovar
{
using namespace math;

namespace HumanRetargetDetail
{
const float4 kIdentityRotation = {0.0F, 0.0F, 0.0F, 1.0F};

float4 PostRotation(const Skeleton& skeleton, SInt32 node)
{
    const SkeletonAxes* axes = SkeletonNodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_PostRotation : kIdentityRotation;
}

// A node without axes has length 0, which leaves a foot goal where it is.
float BoneLength(const Skeleton& skeleton, SInt32 node)
{
    const SkeletonAxes* axes = SkeletonNodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_Length : 0.0F;
}

// Folding must come first, because the muscle pass skips absent bones and their values would be
// lost. It changes work, which then holds the folded values.
void ApplyMuscles(const HumanRig& rig, HumanPose& work, SkeletonPose& localPose)
{
    FoldMissingBoneMuscles(rig, work);
    HumanMusclesToSkeletonPose(rig, work, localPose);
}
} // namespace HumanRetargetDetail

void ApplyHumanPoseToSkeleton(const HumanRig& rig, const HumanPose& source, const HumanPose* goalSource,
                              const xform* rootX, HumanPose& work, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    using namespace HumanRetargetDetail;
    const Skeleton& skeleton = *rig.m_RigSkeleton;
    const float scale = rig.m_BodyScale;

    CopyHumanPose(&work, &source, false);
    // Scaled before composing, so rootX's own translation stays unscaled: at scale 1.5 a root
    // height of 0.95 becomes 1.425, and rootX is applied to that.
    work.m_RootX.t = work.m_RootX.t * scale;
    work.m_RootX = Compose(*rootX, work.m_RootX);

    const HumanPose& goals = goalSource != nullptr ? *goalSource : source;
    for (int g = 0; g < kGoalCount; ++g)
    {
        xform x = goals.m_GoalArray[g].m_X;
        x.t = x.t * scale;
        x = Compose(*rootX, x);
        if (g <= kRightFootGoal)
        {
            // The foot goal stands for the ankle; move it back along the foot.
            const SInt32 footNode = rig.m_BoneNode[g == kLeftFootGoal ? kLeftFoot : kRightFoot];
            x.t = x.t - QuatMulVec(x.q, F4(x.s.x * BoneLength(skeleton, footNode), 0.0F, 0.0F, 0.0F));
        }
        work.m_GoalArray[g].m_X = x;
    }

    SkeletonPoseCopy(*rig.m_RestPose, localPose);
    ApplyMuscles(rig, work, localPose);

    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);
    xform body;
    ComputeBodyX(body, rig, globalPose);
    const SInt32 hips = rig.m_BoneNode[kHips];
    const xform g = globalPose.m_XformArray[size_t(hips)];
    // The body transform has unit scale, so the conjugate rotation and a subtraction invert it.
    // Whatever move or turn the rest pose holds at node 0 is in both g and body and cancels here.
    const float4 inverse = QuatConj(body.q);
    xform& hipsLocal = localPose.m_XformArray[size_t(hips)];
    hipsLocal.t = QuatMulVec(inverse, g.t - body.t);
    hipsLocal.q = Normalize(QuatMul(inverse, g.q));
    hipsLocal.s = g.s;

    if (goalSource != nullptr)
    {
        CopyHumanPose(&work, goalSource, true);
        ApplyMuscles(rig, work, localPose);
    }
    if (rig.m_HasTranslationDoF)
        ApplyTranslationDoF(rig, work, localPose, globalPose);
    if (localPose.m_XformCount > 0)
        localPose.m_XformArray[0] = work.m_RootX;
}

void ApplyTranslationDoF(const HumanRig& rig, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose)
{
    using namespace HumanRetargetDetail;
    const Skeleton& skeleton = *rig.m_RigSkeleton;
    const float scale = rig.m_BodyScale;
    for (int k = 0; k < kTDoFCount; ++k)
    {
        const SInt32 b = rig.m_BoneNode[TDoFBoneTable[k]];
        const SInt32 p = rig.m_BoneNode[TDoFParentTable[k]];
        // With either bone absent the shift is dropped, not handed to a neighbour.
        if (b == -1 || p == -1)
            continue;
        const SInt32 pp = skeleton.m_NodeArray[size_t(p)].m_ParentIndex;
        // Works in the space of p's parent: its true global transform would cancel when b is
        // turned back into a local transform.
        globalPose.m_XformArray[size_t(pp)] = IdentityXform();
        globalPose.m_XformArray[size_t(p)] = localPose.m_XformArray[size_t(p)];
        SkeletonPoseComputeGlobalChain(skeleton, localPose, globalPose, b, p);

        const xform& frame = globalPose.m_XformArray[size_t(p)];
        const float4 r = Normalize(QuatMul(frame.q, PostRotation(skeleton, p)));
        const float4 offset = pose.m_TDoFArray[k] * F4(scale, scale, scale, scale) * frame.s;
        xform& moved = globalPose.m_XformArray[size_t(b)];
        moved.t = moved.t + QuatMulVec(r, offset);
        // Rewrites b alone; its descendants keep their local transforms and follow it.
        SkeletonPoseComputeLocalChain(skeleton, globalPose, localPose, b, b);
    }
}
} // namespace kinovar
