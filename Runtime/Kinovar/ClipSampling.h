#pragma once
// Sampling a clip's curves at a time: streamed curves (cubic segments in a key stream ordered by
// time, read forward through a per-playback cache), dense curves (frames at a fixed rate) and
// constant curves. Curves are numbered streamed first, then dense, then constant.
//
//   ClipMemory* memory = CreateClipMemory(clip, ClipCurveCount(clip), allocator);
//   ClipOutput* output = CreateClipOutput(clip, allocator);
//   SampleClip(clip, *memory, time, *output);   // playing forward reads each key frame once
//
// The key stream is read only within its stored size, and dense frames only within the sample
// array, whatever the counts claim.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Kinovar/ClipMuscleConstant.h"
#include "Runtime/Kinovar/KinovarAllocator.h"

namespace kinovar
{
// The segment of one streamed curve that starts at m_Time: value = ((a t + b) t + c) t + d.
struct SegmentCache
{
    float m_Time;
    float m_Coefficients[4];
};

struct ClipMemory
{
    SegmentCache* m_Cache;
    UInt32 m_StreamedCount;
    float m_CachedTime;  // -infinity when fresh
    UInt32 m_ReadOffset; // bytes of the key stream read so far
    UInt32 m_ConstantCount;
};

struct ClipOutput
{
    float* m_Values;
    UInt32 m_Count;
};

// Streamed + dense + constant curves of the clip.
UInt32 ClipCurveCount(const Clip& clip);
// The same count without wrapping: the samples SampleClip writes into a ClipOutput of the clip.
UInt64 ClipSampleCount(const Clip& clip);

ClipMemory* CreateClipMemory(const Clip& clip, UInt32 totalCurveCount, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

void SampleClip(const Clip& clip, ClipMemory& memory, float time, ClipOutput& output);
float SampleClipCurve(const Clip& clip, ClipMemory& memory, UInt32 curveIndex, float time);
} // namespace kinovar
