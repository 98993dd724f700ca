/*
 * One body per part serves reading, writing, layout description and reference remapping: the
 * backend type decides at compile time which extra steps run. Transfer walks the fields in stored
 * order and hands the rotation curves and the muscle clip to two helpers, because these need
 * compression or allocation around the transfer. The flags come before the curves since
 * m_Compressed, once read, selects the branch for them. The steps for older data come after the
 * fields they change.
 */
#pragma once
// The stored form of AnimationClip (class version 6), for every transfer backend:
//   m_Name, m_Legacy, m_Compressed, m_UseHighQualityCurve (aligned), m_RotationCurves,
//   m_CompressedRotationCurves, m_EulerCurves, m_PositionCurves, m_ScaleCurves, m_FloatCurves,
//   m_PPtrCurves, m_SampleRate, m_WrapMode, m_Bounds, m_MuscleClipSize, m_MuscleClip,
//   m_ClipBindingConstant, m_Events.
// A clip stores its rotation curves plain or, when compressed, in the compressed list only (left
// out entirely under kLeaveOutCompressedRotationCurves). Included by AnimationClip.h.

#include "Runtime/Animation/MuscleClipTransfer.h"
#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <type_traits>

template<typename TransferFunction>
void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    if (!m_Compressed)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHiddenPartMetaFlag);
        // An empty list keeps the field in the stream, so a reader meets the same sequence of
        // fields as for a compressed clip.
        dynamic_array<CompressedAnimationCurve> none(kMemTempAlloc);
        transfer.Transfer(none, "m_CompressedRotationCurves", kHiddenPartMetaFlag);
        return;
    }
    // The local list leaves m_RotationCurves untouched: a write stores count 0 here, and whatever
    // a read finds here is dropped.
    QuaternionCurves plain(kMemTempAlloc);
    transfer.Transfer(plain, "m_RotationCurves", kHiddenPartMetaFlag);
    if (transfer.GetFlags() & kLeaveOutCompressedRotationCurves)
        return;
    dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
        CompressCurves(compressed);
    transfer.Transfer(compressed, "m_CompressedRotationCurves", kHiddenPartMetaFlag);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // A stored tree without the field leaves m_RotationCurves as it is.
        if (transfer.DidReadLastField())
            DecompressCurves(compressed);
    }
    else if constexpr (TransferFunction::IsReading())
        DecompressCurves(compressed);
}

template<typename TransferFunction>
void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    transfer.SetUserData(&m_ClipAllocator);
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if constexpr (TransferFunction::IsReading())
    {
        // The stored size only reserves room: it is held to what the data could build.
        const UInt64 bound = UInt64(sizeof(kinovar::ClipMuscleConstant)) + kArenaBlockSize +
                             2 * UInt64(transfer.GetCachedReader().GetRangeEnd());
        // With a stored size of 0xFFFFFFFF and data ending at 2000, the request is the constant's
        // size plus one block plus 4000. The sum is taken in 64 bits, and m_MuscleClipSize itself
        // keeps the stored number.
        EnsureMuscleClip(UInt32(std::min<UInt64>(m_MuscleClipSize, bound)));
    }
    else if constexpr (TransferFunction::IsWriting())
        EnsureMuscleClip(0);
    if (m_MuscleClip != nullptr)
        transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
    else
    {
        // Describing the layout of a clip that has none yet.
        kinovar::ClipMuscleConstant defaults;
        kinovar::InitClipMuscleConstant(defaults);
        transfer.Transfer(defaults, "m_MuscleClip");
    }
    // The allocator is set for the muscle clip alone; the fields that follow must not find it.
    transfer.SetUserData(nullptr);
}

template<typename TransferFunction>
void AnimationClip::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    Super::Transfer(transfer);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", 0x10);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", 0x10);
    transfer.Align();
    TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kHiddenPartMetaFlag);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHiddenPartMetaFlag);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHiddenPartMetaFlag);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHiddenPartMetaFlag);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kHiddenPartMetaFlag);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    constexpr bool kConverting = std::is_same_v<TransferFunction, ConvertingReadTransfer>;
    if constexpr (kConverting)
    {
        if (transfer.IsVersionAtMost(4))
            RenameOldRootMotionCurves();
        if (transfer.IsVersionAtMost(5))
        {
            // The 1 stays when the data has no such field, which makes the clip legacy; a stored 2
            // makes it not legacy, whatever m_Legacy held.
            SInt32 animationType = 1;
            transfer.Transfer(animationType, "m_AnimationType");
            m_Legacy = animationType == 1;
        }
    }
    if constexpr (!TransferFunction::IsRemapping())
        TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    // Appends to the binding list just read, from the muscle clip read before it, so both must be
    // in place.
    if constexpr (kConverting)
        AppendBindingsOfMuscleClip();
    transfer.Transfer(m_Events, "m_Events", kHiddenPartMetaFlag);
}
