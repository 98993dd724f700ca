#pragma once
// One animated character: its constant (skeleton, default poses, optional human rig, optional
// generic root-motion bone) and the records built from it that carry it from frame to frame: the
// per-frame input, the memory kept across frames (where the character stands, where its feet were
// planted, the pivot between the feet), the workspace of scratch poses and the output of an
// evaluation. The owner runs the steps in this order every frame:
//
//   EvaluateAvatarPivot(constant, *input, *memory, *workspace, *output);
//   if (output->m_Motion != nullptr) EvaluateAvatarX(constant, *input, *output, *memory);
//   EvaluateAvatarIK(constant, *input, *output, *memory, *workspace, fullPose);
//   if (workspace->m_SkeletonOutputEnabled) {
//       EvaluateAvatarRetarget(constant, *input, *output, *memory, *workspace, workspace->m_ComputeHints);
//       EvaluateAvatarEnd(constant, *input, *output, *memory, *workspace);
//   }
//
// Every step but EvaluateAvatarX returns at once for a constant that is not humanoid (no human rig
// or an empty rig skeleton). The steps allocate nothing.

#include "Runtime/Kinovar/Human.h"
#include "Runtime/Kinovar/RootMotion.h"
#include "Runtime/Kinovar/Skeleton.h"
#include "Runtime/Kinovar/ValueArray.h"

namespace kinovar
{
struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose; // local
    OffsetPtr<SkeletonPose> m_DefaultPose;
    UInt32 m_SkeletonNameIDCount;
    OffsetPtr<UInt32> m_SkeletonNameIDArray;
    OffsetPtr<HumanRig> m_Human;
    UInt32 m_HumanSkeletonIndexCount; // rig skeleton node -> avatar node or -1
    OffsetPtr<SInt32> m_HumanSkeletonIndexArray;
    UInt32 m_HumanSkeletonReverseIndexCount; // avatar node -> rig skeleton node or -1
    OffsetPtr<SInt32> m_HumanSkeletonReverseIndexArray;
    SInt32 m_RootMotionBoneIndex;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    UInt32 m_RootMotionSkeletonIndexCount; // root-motion skeleton node -> avatar node or -1
    OffsetPtr<SInt32> m_RootMotionSkeletonIndexArray;
};

struct AvatarInput
{
    float m_DeltaTime;
    SInt32 m_TargetIndex;
    float m_TargetTime;
    float m_PivotActivity;
    bool m_FootStabilization;
    bool m_FullPoseIK;
    bool m_LinearVelocityBlending;
    bool m_FootIK;
};

struct alignas(16) AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight;
    bool m_FirstEval;
    bool m_SkeletonPoseOutputReady;
};
static_assert(sizeof(AvatarMemory) == 176, "the stored form's head section");

struct alignas(16) AvatarWorkspace
{
    SkeletonPose* m_FirstPose; // rig skeleton poses, humanoid avatars with a skeleton only
    SkeletonPose* m_SecondPose;
    SkeletonPose* m_ThirdPose;
    xform m_BodyX;
    bool m_ComputeHints;
    bool m_SkeletonOutputEnabled;
    bool m_WriteOutput;
    UInt8 m_Reserved;
};

struct AvatarOutput
{
    ValueArray* m_Values;
    ValueArrayMask* m_ValueMask;
    SkeletonPose* m_XformPose;
    SkeletonMatrixPose* m_MatrixPose;
    MotionSample* m_Motion;
    HumanPose* m_WorkingHumanPose;
    HumanPose* m_HumanPose; // what the controller produced; IK and retarget work on it
};

struct AnimationNodeOutput
{
    ValueArray* m_Values;
    ValueArrayMask* m_ValueMask;
    MotionSample* m_Motion;
    HumanPose* m_HumanPose;
    HumanPose* m_SecondHumanPose;
};

// True when the constant has a human rig whose skeleton has at least one node.
bool IsHumanoid(const AvatarConstant& constant);

// Skeletons, poses and the rig stay the caller's; the constant refers to them.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     HumanRig* human, Skeleton* rootMotionSkeleton, SInt32 rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

AvatarInput* CreateAvatarInput(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool xformOutput, bool forceMotion,
                                 memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

AnimationNodeOutput* CreateAnimationNodeOutput(const ValueArrayConstant* values, bool needMotion, bool humanoid,
                                               bool skipSecondPose, memory::Allocator& allocator);
void DestroyAnimationNodeOutput(AnimationNodeOutput* output, memory::Allocator& allocator);
void CopyAnimationNodeOutput(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool motion,
                             bool humanoid, const HumanPoseFieldMask& mask);

// The avatar transform moved by the output's motion sample (the human scale applied for humanoids).
void EvaluateAvatarX(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                     AvatarMemory& memory);
// The pivot between the feet holds the body in place; writes the workspace's body transform.
void EvaluateAvatarPivot(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                         AvatarWorkspace& workspace, AvatarOutput& output);
void EvaluateAvatarIK(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                      AvatarMemory& memory, AvatarWorkspace& workspace, bool fullPose);
// One foot goal: weighted fully, stabilised toward the stored foot when asked, moved by the foot
// offset. A step of 0 or less keeps the stored foot as it is.
void EvaluateAvatarFootIK(bool left, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                          AvatarWorkspace& workspace, AvatarOutput& output);
void EvaluateAvatarRetarget(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                            AvatarMemory& memory, AvatarWorkspace& workspace, bool computeHints);
void EvaluateAvatarEnd(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                       AvatarMemory& memory, AvatarWorkspace& workspace);
} // namespace kinovar
