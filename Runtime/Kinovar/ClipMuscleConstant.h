#pragma once
// The runtime records of a muscle clip: one self-contained block built from an allocator, in which
// every reference is an OffsetPtr and every variable array is a count followed by an OffsetPtr
// (null for an empty array). A clip keeps its muscle clip in its own chained arena, built while the
// clip is read (stored form: Runtime/Animation/MuscleClipTransfer.h).
//
//   ClipMuscleConstant* muscle = CreateClipMuscleConstant(arena);   // the defaults of a new clip
//   float length = muscle->m_StopTime - muscle->m_StartTime;

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Kinovar/Human.h"
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/KinovarMath.h"
#include "Runtime/Kinovar/MuscleChannels.h"
#include "Runtime/Kinovar/OffsetPtr.h"

namespace kinovar
{

struct ValueDelta
{
    float m_Start;
    float m_Stop;
};

struct ValueConstant
{
    UInt32 m_ID = 0;
    UInt32 m_TypeID = 0;
    UInt32 m_Type = 10;
    UInt32 m_Index = 0;
};

struct ValueArrayConstant
{
    UInt32 m_ValueArraySize;
    OffsetPtr<ValueConstant> m_ValueArray;
};

struct StreamedClip
{
    UInt32 dataSize;
    OffsetPtr<UInt32> data;
    UInt32 curveCount;
};

struct DenseClip
{
    SInt32 m_FrameCount;
    UInt32 m_CurveCount;
    float m_SampleRate;
    float m_BeginTime;
    UInt32 m_SampleArraySize;
    OffsetPtr<float> m_SampleArray;
};

struct ConstantClip
{
    UInt32 dataSize;
    OffsetPtr<float> data;
};

struct Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;
};

struct ClipMuscleConstant
{
    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float4 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime;
    float m_StopTime;
    float m_OrientationOffsetY;
    float m_Level;
    float m_CycleOffset;
    float m_AverageAngularSpeed;
    SInt32 m_IndexArray[kMuscleChannelCount];
    UInt32 m_ValueArrayDeltaSize;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    UInt32 m_ValueArrayReferencePoseSize;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror;
    bool m_LoopTime;
    bool m_LoopBlend;
    bool m_LoopBlendOrientation;
    bool m_LoopBlendPositionY;
    bool m_LoopBlendPositionXZ;
    bool m_KeepOriginalOrientation;
    bool m_KeepOriginalPositionY;
    bool m_KeepOriginalPositionXZ;
    bool m_HeightFromFeet;
};

// A record with the defaults of a new clip (16-byte aligned), or null when the allocator has no
// room: neutral delta pose, identity start transforms, no clip data, stop time 1, no channel
// present, and of the flags only m_KeepOriginalPositionY set.
ClipMuscleConstant* CreateClipMuscleConstant(memory::Allocator& allocator);
void InitClipMuscleConstant(ClipMuscleConstant& constant);

// Whether any motion channel (0 to 6) or root channel (7 to 13) has a curve.
bool ClipHasMotionChannels(const ClipMuscleConstant& constant);
bool ClipHasRootChannels(const ClipMuscleConstant& constant);
// Streamed, dense and constant curves together (0 without clip data).
SInt32 ClipTotalCurveCount(const ClipMuscleConstant& constant);
} // namespace kinovar
