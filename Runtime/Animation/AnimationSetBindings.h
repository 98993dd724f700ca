#pragma once
// The value layout an animator plays its clips through: the union of the curve bindings of all its
// clips, deduplicated, classified (transform positions, rotations, scales, generic floats, object
// references), ordered and given indices into one value array, with per clip the curve that feeds
// each value. Transform curves constant with the same value in every clip come last, with their
// values, so that the animator may skip them.
//
//   AnimationSetBindings* set = CreateAnimationSetBindings(clips, count, allocator);
//   SInt16 curve = set->animationSet->m_ClipArray[0].m_FloatIndex[2];   // -1: no curve
//   DestroyAnimationSetBindings(set, allocator);
//
// Curve indices are 16 bits: a clip with more curves than they address is logged and left out.

#include "Runtime/Core/Modules/IAnimationBinding.h"
#include "Runtime/Kinovar/ClipMuscleConstant.h"
#include "Runtime/Kinovar/KinovarAllocator.h"

class AnimationClip;
struct AnimationClipBindingConstant;

// The largest curve count a clip of the set may have.
const UInt32 kMaxAnimationSetClipCurves = 32767;

struct TransformBinding
{
    UInt32 path;
    UInt32 attribute; // 1 position, 2 rotation, 3 scale, 4 Euler rotation
};

// Per clip: which curve feeds each value of a kind (-1 for none).
struct AnimationSetClip
{
    const void* m_Clip; // the AnimationClip, opaque here
    UInt32 m_CurvesNeeded;
    SInt16* m_PositionIndex;
    SInt16* m_QuaternionIndex;
    SInt16* m_EulerIndex;
    SInt16* m_EulerOrder; // 0 where there is no Euler curve
    SInt16* m_ScaleIndex;
    SInt16* m_FloatIndex;
    SInt16* m_PPtrIndex;
    const void* m_PPtrCurveMapping; // the clip's dynamic_array<PPtr<Object>> of referenced objects
};

struct AnimationSet
{
    UInt32 m_ClipCount;
    AnimationSetClip* m_ClipArray;
    UInt32 m_PositionCount, m_QuaternionCount, m_ScaleCount, m_FloatCount, m_PPtrCount;
    kinovar::ValueArrayConstant* m_Values;
    SInt32 m_GravityWeightIndex; // float index of "GravityWeight", -1 when absent
    bool m_HasMotion;
};

struct AnimationSetBindings
{
    UInt32 genericFloatBindingCount;
    GenericBinding* genericFloatBindings;
    UInt32 pptrBindingCount;
    GenericBinding* pptrBindings;
    UInt32 constantTransformStart;
    UInt32 transformBindingCount;
    TransformBinding* transformBindings;
    UInt32 constantValueCount;
    float* constantValues;
    AnimationSet* animationSet;
};

// One clip as the set sees it: its muscle clip (null: it takes no part) and its bindings.
struct AnimationSetClipSource
{
    const void* clip;
    const kinovar::ClipMuscleConstant* muscleClip;
    const AnimationClipBindingConstant* bindings;
};

AnimationSetBindings* CreateAnimationSetBindings(const AnimationSetClipSource* clips, UInt32 count,
                                                 kinovar::memory::Allocator& allocator);
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, UInt32 count,
                                                 kinovar::memory::Allocator& allocator);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinovar::memory::Allocator& allocator);
