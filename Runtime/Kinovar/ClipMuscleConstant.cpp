/*
 * Builds muscle clip records with their defaults and answers simple questions about which curves
 * they hold. Creation takes raw memory from the allocator, constructs the record there and then
 * runs the same initialisation that callers can apply to a record of their own. The channel
 * queries rest on the -1 which that initialisation writes into the index array.
 */
#include "Runtime/Kinovar/ClipMuscleConstant.h"

#include <cstring>
#include <new>

namespace kinovar
{
xform IdentityXform()
{
    xform identity;
    identity.t = float4{0.0F, 0.0F, 0.0F, 0.0F};
    // The identity rotation has w = 1; an all-zero quaternion would be no rotation at all.
    identity.q = float4{0.0F, 0.0F, 0.0F, 1.0F};
    identity.s = float4{1.0F, 1.0F, 1.0F, 1.0F};
    return identity;
}

void InitClipMuscleConstant(ClipMuscleConstant& constant)
{
    InitHumanPose(constant.m_DeltaPose);
    constant.m_StartX = IdentityXform();
    constant.m_LeftFootStartX = IdentityXform();
    constant.m_RightFootStartX = IdentityXform();
    constant.m_AverageSpeed = float4{0.0F, 0.0F, 0.0F, 0.0F};
    constant.m_Clip.Set(nullptr);
    constant.m_StartTime = 0.0F;
    constant.m_StopTime = 1.0F;
    constant.m_OrientationOffsetY = 0.0F;
    constant.m_Level = 0.0F;
    constant.m_CycleOffset = 0.0F;
    constant.m_AverageAngularSpeed = 0.0F;
    // -1 means no curve for the channel. Zero would not do, because the queries below take any
    // other value as a curve.
    for (SInt32& index : constant.m_IndexArray)
        index = -1;
    constant.m_ValueArrayDeltaSize = 0;
    constant.m_ValueArrayDelta.Set(nullptr);
    constant.m_ValueArrayReferencePoseSize = 0;
    constant.m_ValueArrayReferencePose.Set(nullptr);
    constant.m_Mirror = false;
    constant.m_LoopTime = false;
    constant.m_LoopBlend = false;
    constant.m_LoopBlendOrientation = false;
    constant.m_LoopBlendPositionY = false;
    constant.m_LoopBlendPositionXZ = false;
    constant.m_KeepOriginalOrientation = false;
    constant.m_KeepOriginalPositionY = true;
    constant.m_KeepOriginalPositionXZ = false;
    constant.m_HeightFromFeet = false;
}

ClipMuscleConstant* CreateClipMuscleConstant(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(UInt32(sizeof(ClipMuscleConstant)), UInt32(alignof(ClipMuscleConstant)));
    if (memory == nullptr)
        return nullptr;
    // Plain default construction leaves the float, flag and count members indeterminate, so the
    // record must not be read before the next call fills them.
    ClipMuscleConstant* constant = new (memory) ClipMuscleConstant;
    InitClipMuscleConstant(*constant);
    return constant;
}

bool ClipHasMotionChannels(const ClipMuscleConstant& constant)
{
    for (int i = 0; i < 7; ++i)
    {
        if (constant.m_IndexArray[i] != -1)
            return true;
    }
    return false;
}

bool ClipHasRootChannels(const ClipMuscleConstant& constant)
{
    for (int i = 7; i < 14; ++i)
    {
        if (constant.m_IndexArray[i] != -1)
            return true;
    }
    return false;
}

SInt32 ClipTotalCurveCount(const ClipMuscleConstant& constant)
{
    // A new record has no clip data until it is set, so the null test must come before the counts
    // are read.
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return 0;
    // Each constant curve is a single float, so the constant data size is also its curve count.
    return SInt32(clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount + clip->m_ConstantClip.dataSize);
}
} // namespace kinovar
