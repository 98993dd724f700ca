/*
 * Converts muscle values into joint rotations and measures the resulting skeleton. Folding must
 * run before the muscle pass, which ignores absent bones, and the body transform needs a global
 * pose rebuilt from the local one afterwards. The body's position is a mass-weighted mean of
 * segment centres, and its rotation comes from the hip and upper arm positions. Twist distribution
 * works on local rotations instead, with a scratch pose for the chain between a bone and its
 * child.
 */
#include "Runtime/Kinovar/HumanRigOperations.h"

#include "Runtime/Kinovar/SkeletonAxes.h"

#include <cmath>

namespace kinovar
{
using namespace math;

namespace HumanRigOperationsDetail
{
// Muscle folding factors of an absent shoulder.
const float kShoulderDownUpShare = 0.150000006F;
const float kShoulderFrontBackShare = 0.28125F;
const float kThird = 0.333333343F;

// The bone must be present, since its node index is used without a test for -1.
float4 Position(const HumanRig& rig, const SkeletonPose& globalPose, SInt32 bone)
{
    return globalPose.m_XformArray[size_t(rig.m_BoneNode[bone])].t;
}

bool HasBone(const HumanRig& rig, SInt32 bone)
{
    return rig.m_BoneNode[bone] != -1;
}

// The joint values (x, y, z, 0) from the muscles named per axis in z, y, x order.
float4 AxisValues(const SInt32 (&axisMuscles)[3], const float* values)
{
    // An index of -1 means that no muscle drives the axis, which is then set to zero rather than
    // left at its former value.
    const float z = axisMuscles[0] == -1 ? 0.0F : values[axisMuscles[0]];
    const float y = axisMuscles[1] == -1 ? 0.0F : values[axisMuscles[1]];
    const float x = axisMuscles[2] == -1 ? 0.0F : values[axisMuscles[2]];
    return F4(x, y, z, 0.0F);
}

// Adds to the target and clears the source, so a second fold of the same pose changes nothing.
// With share 0.15, a source of 1.0 lifts a target of 0.5 to 0.65.
void FoldInto(HumanPose& pose, int from, int to, float share)
{
    pose.m_DoFArray[to] += share * pose.m_DoFArray[from];
    pose.m_DoFArray[from] = 0.0F;
}
} // namespace HumanRigOperationsDetail

void BoneMusclesToSkeletonPose(const HumanRig& rig, const HumanPose& pose, SkeletonPose& localPose, SInt32 bone)
{
    using namespace HumanRigOperationsDetail;
    const SInt32 node = rig.m_BoneNode[bone];
    if (node == -1)
        return;
    SkeletonSetDoF(*rig.m_RigSkeleton, localPose, AxisValues(BoneMuscleTable[bone], pose.m_DoFArray), node);
}

void HandMusclesToSkeletonPose(const HandRig& handRig, const Skeleton& skeleton, const HandPose& pose,
                               SkeletonPose& localPose)
{
    using namespace HumanRigOperationsDetail;
    for (int finger = 0; finger < kFingerCount; ++finger)
    {
        for (int phalanx = 0; phalanx < kPhalanxCount; ++phalanx)
        {
            const SInt32 node = handRig.m_PhalanxNode[finger * kPhalanxCount + phalanx];
            if (node == -1)
                continue;
            // The muscles lie finger after finger, and the phalanx table's indices count from the
            // start of one finger, so one table serves all of them.
            const float* fingerValues = pose.m_DoFArray + finger * kFingerMuscleCount;
            SkeletonSetDoF(skeleton, localPose, AxisValues(PhalanxMuscleTable[phalanx], fingerValues), node);
        }
    }
}

void HumanMusclesToSkeletonPose(const HumanRig& rig, const HumanPose& pose, SkeletonPose& localPose)
{
    // Bone 0 is left out. ApplyHumanPoseToSkeleton depends on this: its second muscle pass must
    // not overwrite the hips it has already placed.
    for (SInt32 bone = 1; bone < kHumanBoneCount; ++bone)
        BoneMusclesToSkeletonPose(rig, pose, localPose, bone);
    // The hand rig pointer is followed only when its flag is set.
    if (rig.m_HasLeftHandRig)
        HandMusclesToSkeletonPose(*rig.m_LeftHandRig, *rig.m_RigSkeleton, pose.m_LeftHandPose, localPose);
    if (rig.m_HasRightHandRig)
        HandMusclesToSkeletonPose(*rig.m_RightHandRig, *rig.m_RigSkeleton, pose.m_RightHandPose, localPose);
}

// No target here is also a source, so the order of the blocks does not matter. Neck and chest hand
// over their full values, whereas an absent shoulder passes on just a fraction to the arm.
void FoldMissingBoneMuscles(const HumanRig& rig, HumanPose& pose)
{
    using namespace HumanRigOperationsDetail;
    if (!HasBone(rig, kNeck))
    {
        FoldInto(pose, kNeckNodDownUp, kHeadNodDownUp, 1.0F);
        FoldInto(pose, kNeckTiltLeftRight, kHeadTiltLeftRight, 1.0F);
        FoldInto(pose, kNeckTurnLeftRight, kHeadTurnLeftRight, 1.0F);
    }
    if (!HasBone(rig, kChest))
    {
        FoldInto(pose, kChestFrontBack, kSpineFrontBack, 1.0F);
        FoldInto(pose, kChestLeftRight, kSpineLeftRight, 1.0F);
        FoldInto(pose, kChestTwistLeftRight, kSpineTwistLeftRight, 1.0F);
    }
    if (!HasBone(rig, kLeftShoulder))
    {
        FoldInto(pose, kLeftShoulderDownUp, kLeftArmDownUp, kShoulderDownUpShare);
        FoldInto(pose, kLeftShoulderFrontBack, kLeftArmFrontBack, kShoulderFrontBackShare);
    }
    if (!HasBone(rig, kRightShoulder))
    {
        FoldInto(pose, kRightShoulderDownUp, kRightArmDownUp, kShoulderDownUpShare);
        FoldInto(pose, kRightShoulderFrontBack, kRightArmFrontBack, kShoulderFrontBackShare);
    }
}

// Gives the point at which a bone's mass is taken to sit: usually halfway to the next joint, or
// the joint itself for bones without a case, such as the head.
float4 BoneSegmentCentre(const HumanRig& rig, const SkeletonPose& globalPose, SInt32 bone)
{
    using namespace HumanRigOperationsDetail;
    auto P = [&](SInt32 b) { return Position(rig, globalPose, b); };
    auto midpoint = [&](SInt32 a, SInt32 b) { return (P(a) + P(b)) * 0.5F; };
    switch (bone)
    {
        case kHips: return (P(kLeftUpperLeg) + P(kRightUpperLeg) + P(kSpine)) * kThird;
        case kLeftUpperLeg: return midpoint(kLeftUpperLeg, kLeftLowerLeg);
        case kRightUpperLeg: return midpoint(kRightUpperLeg, kRightLowerLeg);
        case kLeftLowerLeg: return midpoint(kLeftLowerLeg, kLeftFoot);
        case kRightLowerLeg: return midpoint(kRightLowerLeg, kRightFoot);
        case kLeftShoulder: return midpoint(kLeftShoulder, kLeftUpperArm);
        case kRightShoulder: return midpoint(kRightShoulder, kRightUpperArm);
        case kLeftUpperArm: return midpoint(kLeftUpperArm, kLeftLowerArm);
        case kRightUpperArm: return midpoint(kRightUpperArm, kRightLowerArm);
        case kLeftLowerArm: return midpoint(kLeftLowerArm, kLeftHand);
        case kRightLowerArm: return midpoint(kRightLowerArm, kRightHand);
        case kNeck: return midpoint(kNeck, kHead);
        case kSpine:
            if (HasBone(rig, kChest))
                return midpoint(kSpine, kChest);
            // The weights 0.1, 0.45 and 0.45 add up to 1 and pull the centre towards the arms,
            // covering the absent chest's span: with the spine at height 1.0 and both arms at 1.4
            // it lies at 1.36.
            return P(kSpine) * 0.100000001F + (P(kLeftUpperArm) + P(kRightUpperArm)) * 0.449999988F;
        case kChest:
            // The four-point mean needs the neck and both shoulders; if one is absent, the upper
            // arms stand in for all three.
            if (HasBone(rig, kNeck) && HasBone(rig, kLeftShoulder) && HasBone(rig, kRightShoulder))
                return (P(kChest) + P(kNeck) + P(kLeftShoulder) + P(kRightShoulder)) * 0.25F;
            return (P(kChest) + P(kLeftUpperArm) + P(kRightUpperArm)) * kThird;
        default: return P(bone);
    }
}

// The columns must be perpendicular unit vectors. Each branch solves first for a component that is
// well away from zero, as s is four times that component and divides the others. For a half turn
// about y the diagonal is (-1, 1, -1), so the third branch runs with s = 4 and gives (0, 1, 0, 0).
float4 QuatFromAxes(const float4& x, const float4& y, const float4& z)
{
    // Matrix entries m<row><column>; the columns are x, y and z.
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    const float trace = m00 + m11 + m22;
    float4 q;
    if (trace > 0.0F)
    {
        const float s = std::sqrt(trace + 1.0F) * 2.0F;
        q = F4((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25F * s);
    }
    else if (m00 > m11 && m00 > m22)
    {
        const float s = std::sqrt(1.0F + m00 - m11 - m22) * 2.0F;
        q = F4(0.25F * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
    }
    else if (m11 > m22)
    {
        const float s = std::sqrt(1.0F + m11 - m00 - m22) * 2.0F;
        q = F4((m01 + m10) / s, 0.25F * s, (m12 + m21) / s, (m02 - m20) / s);
    }
    else
    {
        const float s = std::sqrt(1.0F + m22 - m00 - m11) * 2.0F;
        q = F4((m02 + m20) / s, (m12 + m21) / s, 0.25F * s, (m10 - m01) / s);
    }
    return Normalize(q);
}

float4 ComputeBodyRotation(const HumanRig& rig, const SkeletonPose& globalPose)
{
    using namespace HumanRigOperationsDetail;
    auto P = [&](SInt32 b) { return Position(rig, globalPose, b); };
    const float4 hips = (P(kLeftUpperLeg) + P(kRightUpperLeg)) * 0.5F;
    const float4 shoulders = (P(kLeftUpperArm) + P(kRightUpperArm)) * 0.5F;
    auto normalize3 = [](float4 v) {
        const float length = Length(v);
        // A zero vector is returned as it is, which avoids a division by zero.
        return length == 0.0F ? v : v * (1.0F / length);
    };
    const float4 up = normalize3(shoulders - hips);
    // Sums the left-to-right directions of legs and arms, so a twist between pelvis and shoulders
    // is averaged.
    const float4 across = normalize3((P(kRightUpperLeg) - P(kLeftUpperLeg)) + (P(kRightUpperArm) - P(kLeftUpperArm)));
    // The across direction need not be perpendicular to up. Taking z from both and then x from up
    // and z yields a perpendicular frame that keeps up exactly; x needs no normalising because up
    // and z are perpendicular unit vectors.
    const float4 z = normalize3(Cross(across, up));
    const float4 x = Cross(up, z);
    const float4 body = QuatFromAxes(x, up, z);
    // Removes the rig's own rotation: if m_RigX turns by 0.4 about y and the measured frame is the
    // identity, the result is a turn of -0.4.
    return Normalize(QuatMul(body, QuatConj(rig.m_RigX.q)));
}

// The global pose must be current. Absent bones add neither position nor mass, so the mean stays
// correct over the bones that remain: masses 3 and 1 at heights 1 and 2 give 1.25.
void ComputeBodyX(xform& bodyX, const HumanRig& rig, const SkeletonPose& globalPose)
{
    float4 weighted = F4(0.0F, 0.0F, 0.0F, 0.0F);
    float mass = 0.0F;
    for (SInt32 bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (rig.m_BoneNode[bone] == -1)
            continue;
        weighted = weighted + BoneSegmentCentre(rig, globalPose, bone) * rig.m_BoneMass[bone];
        mass += rig.m_BoneMass[bone];
    }
    bodyX.t = weighted / F4(mass, mass, mass, mass);
    bodyX.q = ComputeBodyRotation(rig, globalPose);
    // ApplyHumanPoseToSkeleton relies on this unit scale when it inverts the transform by rotation
    // and subtraction alone.
    bodyX.s = F4(1.0F, 1.0F, 1.0F, 1.0F);
}

float4 ComputeGoalHint(const HumanRig& rig, const SkeletonPose& globalPose, SInt32 goal)
{
    using namespace HumanRigOperationsDetail;
    const SInt32 middle = GoalBoneTable[goal][kGoalMiddleBone];
    const float4 knee = Position(rig, globalPose, middle);
    // Hand goals are numbered after the foot goals; for them the elbow position itself is the
    // hint.
    if (goal >= kLeftHandGoal)
        return knee;
    const SInt32 endNode = rig.m_BoneNode[GoalBoneTable[goal][kGoalEndBone]];
    const SkeletonAxes* axes = SkeletonNodeAxes(*rig.m_RigSkeleton, endNode);
    const float4 post = axes != nullptr ? axes->m_PostRotation : F4(0.0F, 0.0F, 0.0F, 1.0F);
    const float4 frame = Normalize(QuatMul(globalPose.m_XformArray[size_t(endNode)].q, post));
    // For a foot, the hint moves from the knee along the negative y axis of the foot's joint
    // frame, so it turns with the foot. The distance is 0.25 at body scale 1 and 0.5 at scale 2.
    return knee + QuatMulVec(frame, F4(0.0F, -1.0F, 0.0F, 0.0F)) * (0.25F * rig.m_BodyScale);
}

void DistributeTwist(const HumanRig& rig, SkeletonPose& localPose, SkeletonPose& scratchPose, SInt32 bone, SInt32 child,
                     const float4* share)
{
    const Skeleton& skeleton = *rig.m_RigSkeleton;
    const SInt32 n = rig.m_BoneNode[bone];
    const SInt32 c = rig.m_BoneNode[child];
    const SInt32 parent = skeleton.m_NodeArray[size_t(n)].m_ParentIndex;

    // An identity parent makes the chain's rotations relative to the bone's parent, whose real
    // orientation is not needed.
    scratchPose.m_XformArray[size_t(parent)].q = F4(0.0F, 0.0F, 0.0F, 1.0F);
    SkeletonPoseComputeGlobalRotationChain(skeleton, localPose, scratchPose, c, n);
    const float4 childRotation = scratchPose.m_XformArray[size_t(c)].q;

    // Copied before SkeletonSetDoF changes the rotation, because the alignment below needs the old
    // direction of the bone's axis.
    const float4 reference = localPose.m_XformArray[size_t(n)].q;
    float4 values = SkeletonGetDoF(skeleton, localPose, n);
    // Scales the twist alone: 0.6 with a share of 0.25 leaves 0.15 on the bone, and the child ends
    // up with the other 0.45.
    values.x = share->x * values.x;
    SkeletonSetDoF(skeleton, localPose, values, n);
    SkeletonAlignAxis(skeleton, reference, localPose.m_XformArray[size_t(n)].q, n);

    // The chain is rebuilt because the bone has turned. Putting back the child's saved rotation
    // and solving for its local one then moves the removed twist into the child.
    SkeletonPoseComputeGlobalRotationChain(skeleton, localPose, scratchPose, c, n);
    scratchPose.m_XformArray[size_t(c)].q = childRotation;
    SkeletonPoseComputeLocalRotationChain(skeleton, scratchPose, localPose, c, c);
}

void DistributeLimbTwist(const HumanRig& rig, SkeletonPose& localPose, SkeletonPose& scratchPose)
{
    struct Step
    {
        SInt32 bone, child;
        float share;
    };
    // The lower segment of a limb must come before the upper one. With shares of 0.5, an upper arm
    // twist of 0.6 and a forearm twist of 0.4, this order leaves 0.3, 0.5 and 0.2 on upper arm,
    // forearm and hand; the reverse would send part of the upper arm's twist on to the hand and
    // leave 0.3, 0.35 and 0.35.
    const Step steps[] = {
        {kLeftLowerArm, kLeftHand, rig.m_ForearmTwistShare},
        {kLeftUpperArm, kLeftLowerArm, rig.m_UpperArmTwistShare},
        {kRightLowerArm, kRightHand, rig.m_ForearmTwistShare},
        {kRightUpperArm, kRightLowerArm, rig.m_UpperArmTwistShare},
        {kLeftLowerLeg, kLeftFoot, rig.m_LowerLegTwistShare},
        {kLeftUpperLeg, kLeftLowerLeg, rig.m_UpperLegTwistShare},
        {kRightLowerLeg, kRightFoot, rig.m_LowerLegTwistShare},
        {kRightUpperLeg, kRightLowerLeg, rig.m_UpperLegTwistShare},
    };
    for (const Step& step : steps)
    {
        const float4 share = F4(step.share, step.share, step.share, step.share);
        DistributeTwist(rig, localPose, scratchPose, step.bone, step.child, &share);
    }
}
} // namespace kinovar
