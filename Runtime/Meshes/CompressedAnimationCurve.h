#pragma once
// A rotation curve of an animation clip in its compressed stored form ("CompressedAnimationCurve"):
// key times in hundredths of a second as bit-packed differences, key values as packed quaternions
// (32 bits each), slopes in 6 bits per component, with the curve's path and wrap modes. The slopes
// are the keys' in-slopes, followed by their out-slopes when any key's two slopes differ.
//
//   CompressedAnimationCurve stored;
//   stored.CompressQuaternionCurve(curve, "Hips/Spine");
//   stored.DecompressQuaternionCurve(copy, path);
//
// Times come back shifted so that a curve with negative times starts at 0 (the clip that compresses
// its curves warns about them). Stored data decides the counts: a curve is read with the keys that
// its times, values and slopes all cover, and never past the bytes each vector holds.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Meshes/PackedBitVector.h"

// The slopes' float form; a curve without keys stores the empty range (+infinity, -infinity) with
// the slope bit size.
class CompressedSlopeVector : public PackedFloatVector
{
public:
    using PackedFloatVector::PackedFloatVector;
    void PackSlopes(const float* values, size_t count, int bitSize);
};

template<>
struct SerializeTraits<CompressedSlopeVector> : SerializeTraitsPackedBitVector<CompressedSlopeVector>
{
};

class CompressedAnimationCurve
{
public:
    enum
    {
        kSlopeBitSize = 6
    };

    CompressedAnimationCurve();

    void CompressQuaternionCurve(const AnimationCurveQuat& curve, const char* path);
    // False (after logging) when the stored vectors disagree: the curve then holds only the keys
    // all three cover, or none when a vector's bytes do not hold its items.
    bool DecompressQuaternionCurve(AnimationCurveQuat& curve, CoreString& path) const;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }

    CoreString m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    CompressedSlopeVector m_Slopes;
    SInt32 m_PreInfinity;
    SInt32 m_PostInfinity;
};

template<>
struct SerializeTraits<CompressedAnimationCurve> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 4; }
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template<typename TransferFunction>
    static void Transfer(CompressedAnimationCurve& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
