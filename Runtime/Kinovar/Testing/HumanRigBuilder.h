#pragma once
// A synthetic humanoid for tests: node 0 is the root, node b + 1 the human bone b, in a T-pose with
// the right side on +x, y up and the face toward +z. Every rest rotation is the identity; every
// bone has swing-twist axes whose joint X axis runs along the bone (toward its child) and limits of
// +-1 radian, so that all muscle values 0 give the rest pose. The head's joint frame looks along
// its -Y, the eyes' along their +X, both toward +z. Optional hands add three phalanges per finger.
//
//   HumanRigBuilder builder;
//   builder.Without(kChest);            // the node stays, the rig no longer names it
//   const HumanRig& rig = builder.Get();

#include "Runtime/Kinovar/Human.h"
#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <cmath>
#include <memory>
#include <vector>

namespace kinovar
{
namespace test
{
class HumanRigBuilder
{
public:
    HumanRigBuilder() { Reset(false); }
    HumanRigBuilder(const HumanRigBuilder&) = delete;
    HumanRigBuilder& operator=(const HumanRigBuilder&) = delete;

    // Adds 15 phalanx nodes under each hand and both hand rigs; call it before the other options.
    HumanRigBuilder& WithHands()
    {
        Reset(true);
        return *this;
    }
    HumanRigBuilder& Without(SInt32 bone)
    {
        m_Rig.m_BoneNode[bone] = -1;
        return *this;
    }
    HumanRigBuilder& BodyScale(float scale)
    {
        m_Rig.m_BodyScale = scale;
        return *this;
    }
    HumanRigBuilder& TranslationDoF(bool on)
    {
        m_Rig.m_HasTranslationDoF = on;
        return *this;
    }
    HumanRigBuilder& TwistShares(float upperArm, float forearm, float upperLeg, float lowerLeg)
    {
        m_Rig.m_UpperArmTwistShare = upperArm;
        m_Rig.m_ForearmTwistShare = forearm;
        m_Rig.m_UpperLegTwistShare = upperLeg;
        m_Rig.m_LowerLegTwistShare = lowerLeg;
        return *this;
    }

    const HumanRig& Get()
    {
        m_Rig.m_RigSkeleton = const_cast<Skeleton*>(&m_Skeleton->Get());
        m_RestPose.m_XformCount = UInt32(m_Rest.size());
        m_RestPose.m_XformArray = m_Rest.data();
        m_Rig.m_RestPose = &m_RestPose;
        m_Rig.m_LeftHandRig = &m_LeftHand;
        m_Rig.m_RightHandRig = &m_RightHand;
        return m_Rig;
    }
    const Skeleton& GetSkeleton() { return *Get().m_RigSkeleton; }
    UInt32 NodeCount() const { return UInt32(m_Rest.size()); }
    static SInt32 NodeOf(SInt32 bone) { return bone + 1; }
    const SkeletonPose& RestPose() { return *Get().m_RestPose; }
    // The axes of a bone's node (or of any node from 1 on), to change after building.
    SkeletonAxes& NodeAxes(SInt32 node)
    {
        return const_cast<SkeletonAxes&>(GetSkeleton().m_AxesArray[size_t(node - 1)]);
    }

private:
    struct NodeLayout
    {
        SInt32 parent;
        float4 offset;
    };

    static float4 AxisTo(float4 direction)
    {
        using namespace math;
        const float length = std::sqrt(math::Dot3(direction, direction));
        const float4 d = direction * (1.0F / length);
        if (d.x < -0.9999F)
            return float4{0.0F, 0.0F, 1.0F, 0.0F};
        return math::Normalize(math::FromTo(float4{1.0F, 0.0F, 0.0F, 0.0F}, d));
    }

    void Reset(bool hands)
    {
        // clang-format off
        const NodeLayout body[kHumanBoneCount] = {
            {0, {0.0F, 1.0F, 0.0F, 0.0F}},          // Hips
            {kHips, {-0.1F, -0.05F, 0.0F, 0.0F}},   // LeftUpperLeg
            {kHips, {0.1F, -0.05F, 0.0F, 0.0F}},    // RightUpperLeg
            {kLeftUpperLeg, {0.0F, -0.45F, 0.0F, 0.0F}},
            {kRightUpperLeg, {0.0F, -0.45F, 0.0F, 0.0F}},
            {kLeftLowerLeg, {0.0F, -0.42F, 0.0F, 0.0F}},  // LeftFoot
            {kRightLowerLeg, {0.0F, -0.42F, 0.0F, 0.0F}},
            {kHips, {0.0F, 0.1F, 0.0F, 0.0F}},      // Spine
            {kSpine, {0.0F, 0.15F, 0.0F, 0.0F}},    // Chest
            {kChest, {0.0F, 0.25F, 0.0F, 0.0F}},    // Neck
            {kNeck, {0.0F, 0.1F, 0.0F, 0.0F}},      // Head
            {kChest, {-0.05F, 0.2F, 0.0F, 0.0F}},   // LeftShoulder
            {kChest, {0.05F, 0.2F, 0.0F, 0.0F}},
            {kLeftShoulder, {-0.12F, 0.0F, 0.0F, 0.0F}},  // LeftUpperArm
            {kRightShoulder, {0.12F, 0.0F, 0.0F, 0.0F}},
            {kLeftUpperArm, {-0.28F, 0.0F, 0.0F, 0.0F}},  // LeftLowerArm
            {kRightUpperArm, {0.28F, 0.0F, 0.0F, 0.0F}},
            {kLeftLowerArm, {-0.25F, 0.0F, 0.0F, 0.0F}},  // LeftHand
            {kRightLowerArm, {0.25F, 0.0F, 0.0F, 0.0F}},
            {kLeftFoot, {0.0F, -0.05F, 0.12F, 0.0F}},     // LeftToes
            {kRightFoot, {0.0F, -0.05F, 0.12F, 0.0F}},
            {kHead, {-0.03F, 0.05F, 0.08F, 0.0F}},        // LeftEye
            {kHead, {0.03F, 0.05F, 0.08F, 0.0F}},
            {kHead, {0.0F, -0.03F, 0.05F, 0.0F}},         // Jaw
        };
        // clang-format on
        // The direction each bone's joint X axis follows: toward this child (or the given one).
        const float4 down = {0.0F, -1.0F, 0.0F, 0.0F}, up = {0.0F, 1.0F, 0.0F, 0.0F};
        const float4 left = {-1.0F, 0.0F, 0.0F, 0.0F}, right = {1.0F, 0.0F, 0.0F, 0.0F};
        const float4 forward = {0.0F, 0.0F, 1.0F, 0.0F};
        const float4 direction[kHumanBoneCount] = {up,
                                                   down,
                                                   down,
                                                   down,
                                                   down,
                                                   body[kLeftToes].offset,
                                                   body[kRightToes].offset,
                                                   up,
                                                   up,
                                                   up,
                                                   up,
                                                   left,
                                                   right,
                                                   left,
                                                   right,
                                                   left,
                                                   right,
                                                   left,
                                                   right,
                                                   forward,
                                                   forward,
                                                   forward,
                                                   forward,
                                                   body[kJaw].offset};

        std::vector<SInt32> parents{-1};
        m_Rest.assign(1, IdentityXform());
        for (int b = 0; b < kHumanBoneCount; ++b)
        {
            parents.push_back(b == kHips ? 0 : NodeOf(body[b].parent));
            xform x = IdentityXform();
            x.t = body[b].offset;
            m_Rest.push_back(x);
        }
        std::vector<float4> frames(static_cast<size_t>(kHumanBoneCount));
        for (int b = 0; b < kHumanBoneCount; ++b)
            frames[size_t(b)] = AxisTo(direction[b]);
        // The head looks along -Y of its frame, an eye along +X: both toward +z.
        frames[kHead] = float4{-0.707106769F, 0.0F, 0.0F, 0.707106769F};
        frames[kLeftEye] = frames[kRightEye] = float4{0.0F, -0.707106769F, 0.0F, 0.707106769F};

        std::vector<float4> nodeFrames(frames);
        if (hands)
        {
            for (int side = 0; side < 2; ++side)
            {
                const SInt32 hand = side == 0 ? kLeftHand : kRightHand;
                const float sign = side == 0 ? -1.0F : 1.0F;
                HandRig& rig = side == 0 ? m_LeftHand : m_RightHand;
                for (int finger = 0; finger < kFingerCount; ++finger)
                {
                    SInt32 parent = NodeOf(hand);
                    for (int phalanx = 0; phalanx < kPhalanxCount; ++phalanx)
                    {
                        xform x = IdentityXform();
                        x.t = phalanx == 0 ? float4{sign * 0.08F, 0.0F, 0.02F * float(finger - 2), 0.0F}
                                           : float4{sign * 0.03F, 0.0F, 0.0F, 0.0F};
                        rig.m_PhalanxNode[finger * kPhalanxCount + phalanx] = SInt32(m_Rest.size());
                        parents.push_back(parent);
                        parent = SInt32(m_Rest.size());
                        m_Rest.push_back(x);
                        nodeFrames.push_back(AxisTo(float4{sign, 0.0F, 0.0F, 0.0F}));
                    }
                }
            }
        }
        else
        {
            for (SInt32& node : m_LeftHand.m_PhalanxNode)
                node = -1;
            for (SInt32& node : m_RightHand.m_PhalanxNode)
                node = -1;
        }

        m_Skeleton = std::make_unique<SkeletonBuilder>(parents);
        for (size_t node = 1; node < m_Rest.size(); ++node)
        {
            SkeletonAxes axes = PlainAxes(kAxesSwingTwist);
            axes.m_PreRotation = axes.m_PostRotation = nodeFrames[node - 1];
            axes.m_Length = node <= size_t(kHumanBoneCount) ? BoneLengthOf(body, int(node - 1)) : 0.03F;
            m_Skeleton->SetAxes(node, axes);
        }

        m_Rig = HumanRig{};
        m_Rig.m_RigX = IdentityXform();
        for (int b = 0; b < kHumanBoneCount; ++b)
        {
            m_Rig.m_BoneNode[b] = NodeOf(b);
            m_Rig.m_BoneMass[b] = 1.0F;
        }
        m_Rig.m_BodyScale = 1.0F;
        m_Rig.m_UpperArmTwistShare = m_Rig.m_ForearmTwistShare = 0.5F;
        m_Rig.m_UpperLegTwistShare = m_Rig.m_LowerLegTwistShare = 0.5F;
        m_Rig.m_ArmStretchFactor = m_Rig.m_LegStretchFactor = 0.05F;
        m_Rig.m_FootSpacing = 0.0F;
        m_Rig.m_HasLeftHandRig = m_Rig.m_HasRightHandRig = hands;
        m_Rig.m_HasTranslationDoF = false;
    }

    // The distance to the bone's first child, 0.05 for a bone without one.
    static float BoneLengthOf(const NodeLayout (&body)[kHumanBoneCount], int bone)
    {
        for (int b = 0; b < kHumanBoneCount; ++b)
        {
            if (b != kHips && body[b].parent == bone)
                return std::sqrt(math::Dot3(body[b].offset, body[b].offset));
        }
        return 0.05F;
    }

    std::unique_ptr<SkeletonBuilder> m_Skeleton;
    std::vector<xform> m_Rest;
    SkeletonPose m_RestPose;
    HandRig m_LeftHand{};
    HandRig m_RightHand{};
    HumanRig m_Rig{};
};
} // namespace test
} // namespace kinovar
