#pragma once
// Clips for animator tests, made in code: a clip whose muscle clip moves one transform in a
// straight line over a second.
//
//   AnimationClip* clip = NewMovingClip("Bone", Vector3f(0, 0, 0), Vector3f(2, 4, 6), {0.25F});

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Animation/Testing/LegacyAnimationTestSupport.h"
#include "Runtime/Animation/Testing/MuscleClipStream.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <vector>

namespace AnimatorTestClips
{
// A clip whose muscle clip moves the transform at the path ("" for the animator's own) from `from`
// at time 0 to `to` at time 1 (three dense curves sampled at 1 frame per second), with events
// "OnStep" at the given times.
inline AnimationClip* NewMovingClip(const char* path, Vector3f from, Vector3f to, const std::vector<float>& eventTimes)
{
    using namespace MuscleClipStream;
    AnimationClip* clip = LegacyAnimationTesting::NewLegacyClip("Move", false);
    std::vector<UInt8> bytes = WriteObjectBytes(*clip);
    SetStreamValue<UInt32>(bytes, kMuscleClipSizeAt, 3000);
    SetStreamValue<SInt32>(bytes, kDenseFrameCountAt, 2);
    SetStreamValue<UInt32>(bytes, kDenseCurveCountAt, 3);
    SetStreamValue<float>(bytes, kDenseSampleRateAt, 1.0F);
    SetStreamValue<float>(bytes, kDenseBeginTimeAt, 0.0F);
    SetStreamValue<SInt32>(bytes, kDenseSampleCountAt, 6);
    InsertStreamBytes(bytes, kDenseSampleCountAt + 4, StreamFloats({from.x, from.y, from.z, to.x, to.y, to.z}));
    ReadObjectBytes(*clip, bytes);
    GenericBinding position;
    position.path = path[0] == 0 ? 0 : HashBindingText(path);
    position.attribute = 1;
    position.classID = UInt16(ClassID(Transform));
    clip->GetBindingConstant().genericBindings.push_back(position);
    for (float time : eventTimes)
        LegacyAnimationTesting::AddEvent(*clip, time, "OnStep");
    return clip;
}
} // namespace AnimatorTestClips
