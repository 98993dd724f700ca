#pragma once
// A stored avatar constant (the 8-byte-offset blob of the constant with its skeletons, poses and
// human rig) read and evaluated for one frame, as the avatar fuzz target and the tests run it, and
// the sample constants its seeds are written from. The input is copied into a 16-aligned block of
// at most kMaxAvatarBlobBytes before it is read; every offset, count and index is checked against
// the bytes by ReadAvatarConstantBlob before any record is built from it.

#include "Runtime/Kinovar/Avatar.h"
#include "Runtime/Kinovar/HumanPoseOperations.h"
#include "Runtime/Kinovar/KinovarBlobs.h"
#include "Runtime/Kinovar/Testing/HumanRigBuilder.h"

#include <cmath>
#include <cstring>
#include <string>

namespace kinovar
{
namespace test
{
const size_t kMaxAvatarBlobBytes = 1u << 20;

// The avatar records of one constant, made and destroyed in the owner's order.
class AvatarRecords
{
public:
    AvatarRecords(const AvatarConstant& constant, bool xformOutput) : m_Constant(constant)
    {
        m_Memory = CreateAvatarMemory(constant, m_Heap);
        m_Input = CreateAvatarInput(constant, m_Heap);
        m_Workspace = CreateAvatarWorkspace(constant, m_Heap);
        m_Output = CreateAvatarOutput(constant, xformOutput, true, m_Heap);
    }
    AvatarRecords(const AvatarRecords&) = delete;
    AvatarRecords& operator=(const AvatarRecords&) = delete;
    ~AvatarRecords()
    {
        DestroyAvatarInput(m_Input, m_Heap);
        DestroyAvatarOutput(m_Output, m_Heap);
        DestroyAvatarMemory(m_Memory, m_Heap);
        DestroyAvatarWorkspace(m_Workspace, m_Heap);
    }

    // One frame of a walking pose with both foot goals and a hand goal weighted, foot IK and
    // stabilisation on, after a first frame.
    void EvaluateFrame()
    {
        m_Input->m_DeltaTime = 1.0F / 30.0F;
        m_Input->m_FootIK = true;
        m_Input->m_FootStabilization = true;
        m_Memory->m_FirstEval = false;
        m_Memory->m_AvatarX.t = float4{0.5F, 0.0F, -0.25F, 0.0F};
        m_Workspace->m_SkeletonOutputEnabled = true;
        if (MotionSample* motion = m_Output->m_Motion)
        {
            motion->deltaTime = 1.0F / 30.0F;
            motion->velocity = float4{0.0F, 0.0F, 1.2F, 0.0F};
            motion->angularVelocity = float4{0.0F, 0.3F, 0.0F, 0.0F};
            motion->positionXZWeight = 1.0F;
            motion->footRates[0] = 0.4F;
            motion->footRates[2] = 0.4F;
        }
        if (HumanPose* pose = m_Output->m_HumanPose)
        {
            pose->m_RootX.t = float4{0.0F, 1.0F, 0.0F, 0.0F};
            pose->m_DoFArray[kLeftUpperLegFrontBack] = 0.4F;
            pose->m_DoFArray[kRightLowerLegStretch] = -0.3F;
            pose->m_DoFArray[kLeftArmDownUp] = 0.5F;
            pose->m_DoFArray[kSpineFrontBack] = 0.2F;
            for (int g = 0; g < kGoalCount; ++g)
            {
                pose->m_GoalArray[g].m_X = IdentityXform();
                pose->m_GoalArray[g].m_X.t = float4{g % 2 == 0 ? -0.1F : 0.1F, g < 2 ? 0.1F : 1.0F, 0.2F, 0.0F};
            }
            pose->m_GoalArray[kRightHandGoal].m_WeightT = 0.5F;
        }
        EvaluateAvatarPivot(m_Constant, *m_Input, *m_Memory, *m_Workspace, *m_Output);
        if (m_Output->m_Motion != nullptr)
            EvaluateAvatarX(m_Constant, *m_Input, *m_Output, *m_Memory);
        EvaluateAvatarIK(m_Constant, *m_Input, *m_Output, *m_Memory, *m_Workspace, true);
        // The IK pass cleared the weights; ask for the hand goal again as a script would.
        if (HumanPose* pose = m_Output->m_HumanPose)
            pose->m_GoalArray[kRightHandGoal].m_WeightT = 0.5F;
        EvaluateAvatarRetarget(m_Constant, *m_Input, *m_Output, *m_Memory, *m_Workspace, true);
        EvaluateAvatarEnd(m_Constant, *m_Input, *m_Output, *m_Memory, *m_Workspace);
    }

    const AvatarOutput& Output() const { return *m_Output; }
    const AvatarMemory& Memory() const { return *m_Memory; }

private:
    memory::KinovarAllocator m_Heap{kMemAnimation};
    const AvatarConstant& m_Constant;
    AvatarMemory* m_Memory;
    AvatarInput* m_Input;
    AvatarWorkspace* m_Workspace;
    AvatarOutput* m_Output;
};

// Null when the bytes are an avatar constant (then evaluated once with each output form), else
// what is wrong with them.
inline std::string RunAvatarConstantFuzzInput(const UInt8* data, size_t size)
{
    if (size > kMaxAvatarBlobBytes)
        return "the blob is larger than an avatar constant may be";
    memory::KinovarAllocator heap(kMemAnimation);
    void* block = size != 0 ? heap.Allocate(UInt32(size), 16) : nullptr;
    if (block != nullptr)
        std::memcpy(block, data, size);
    std::string error;
    const AvatarConstant* constant = ReadAvatarConstantBlob(static_cast<const UInt8*>(block), size, error);
    if (constant != nullptr)
    {
        for (bool xformOutput : {true, false})
        {
            AvatarRecords records(*constant, xformOutput);
            records.EvaluateFrame();
        }
    }
    heap.Deallocate(block);
    return error;
}

// The sample constants of the seeds and tests: the 24-bone rig as the avatar (optionally with
// hands), a generic avatar with a root-motion bone, and the default avatar.
enum SampleAvatar
{
    kSampleHumanoid,
    kSampleHumanoidWithHands,
    kSampleGeneric,
    kSampleDefault
};

class SampleAvatarConstant
{
public:
    explicit SampleAvatarConstant(SampleAvatar kind) : m_Generic({-1, 0, 1, 1})
    {
        if (kind == kSampleHumanoidWithHands)
            m_Human.WithHands();
        const HumanRig& rig = m_Human.Get();
        const_cast<HumanRig&>(rig).m_FootSpacing = 0.05F;
        if (kind == kSampleHumanoid || kind == kSampleHumanoidWithHands)
        {
            Skeleton* skeleton = rig.m_RigSkeleton.Get();
            m_Constant = CreateAvatarConstant(skeleton, rig.m_RestPose.Get(), rig.m_RestPose.Get(),
                                              const_cast<HumanRig*>(&rig), nullptr, -1, IdentityXform(), m_Heap);
        }
        else if (kind == kSampleGeneric)
        {
            Skeleton& skeleton = const_cast<Skeleton&>(m_Generic.Get());
            m_GenericPose = CreateSkeletonPose(skeleton, m_Heap);
            xform bone = IdentityXform();
            bone.t = float4{0.0F, 0.5F, 0.0F, 0.0F};
            m_Constant = CreateAvatarConstant(&skeleton, m_GenericPose, nullptr, nullptr, &skeleton, 2, bone, m_Heap);
        }
        else
            m_Constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, IdentityXform(), m_Heap);
    }
    SampleAvatarConstant(const SampleAvatarConstant&) = delete;
    SampleAvatarConstant& operator=(const SampleAvatarConstant&) = delete;
    ~SampleAvatarConstant()
    {
        DestroyAvatarConstant(m_Constant, m_Heap);
        DestroySkeletonPose(m_GenericPose, m_Heap);
    }

    const AvatarConstant& Get() const { return *m_Constant; }
    HumanRigBuilder& Human() { return m_Human; }

    // The blob with 8-byte offsets the reader takes.
    dynamic_array<UInt8> Blob() const
    {
        dynamic_array<UInt8> bytes(kMemDynamicArray);
        BlobWriteTransfer writer(bytes, 0, 24);
        WriteAvatarConstantBlob(writer, *m_Constant);
        return bytes;
    }

private:
    memory::KinovarAllocator m_Heap{kMemAnimation};
    HumanRigBuilder m_Human;
    SkeletonBuilder m_Generic;
    SkeletonPose* m_GenericPose = nullptr;
    AvatarConstant* m_Constant = nullptr;
};
} // namespace test
} // namespace kinovar
