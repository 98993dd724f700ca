#pragma once
// A rotation curve of an animation clip in its compressed stored form ("CompressedAnimationCurve"):
// key times in hundredths of a second as bit-packed differences, key values as packed quaternions,
// slopes in 6 bits each, with the curve's path and wrap modes.
//
//   CompressedAnimationCurve stored;
//   stored.CompressQuaternionCurve(curve, "Hips/Spine");
//   stored.DecompressQuaternionCurve(copy, path);
//
// Slopes: the in-slopes of all keys, followed by their out-slopes when any key's out-slope differs
// from its in-slope; a reader takes exactly twice the in-slopes as both halves and anything else as
// in-slopes that serve as out-slopes too.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Meshes/PackedBitVector.h"

class CompressedAnimationCurve
{
public:
    CompressedAnimationCurve();

    void CompressQuaternionCurve(const AnimationCurveQuat& curve, const char* path);
    // Times come back shifted so that a curve with negative times starts at 0.
    void DecompressQuaternionCurve(AnimationCurveQuat& curve, CoreString& path) const;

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
    PackedFloatVector m_Slopes;
    SInt32 m_PreInfinity;
    SInt32 m_PostInfinity;
};
