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

#include <string>
#include <vector>

namespace AnimatorTestClips
{
// A clip whose muscle clip moves the transform at each path ("" for the animator's own) from its
// `from` at time 0 to its `to` at time 1 (three dense curves per path sampled at 1 frame per
// second), with events "OnStep" at the given times.
inline AnimationClip* NewMovingClip(const std::vector<std::string>& paths, const std::vector<Vector3f>& from,
                                    const std::vector<Vector3f>& to, const std::vector<float>& eventTimes)
{
    using namespace MuscleClipStream;
    AnimationClip* clip = LegacyAnimationTesting::NewLegacyClip("Move", false);
    std::vector<UInt8> bytes = WriteObjectBytes(*clip);
    const SInt32 curves = SInt32(paths.size() * 3);
    std::vector<float> samples;
    for (const std::vector<Vector3f>* frame : {&from, &to})
    {
        for (const Vector3f& value : *frame)
            samples.insert(samples.end(), {value.x, value.y, value.z});
    }
    SetStreamValue<UInt32>(bytes, kMuscleClipSizeAt, UInt32(3000 + samples.size() * 8));
    SetStreamValue<SInt32>(bytes, kDenseFrameCountAt, 2);
    SetStreamValue<UInt32>(bytes, kDenseCurveCountAt, UInt32(curves));
    SetStreamValue<float>(bytes, kDenseSampleRateAt, 1.0F);
    SetStreamValue<float>(bytes, kDenseBeginTimeAt, 0.0F);
    SetStreamValue<SInt32>(bytes, kDenseSampleCountAt, SInt32(samples.size()));
    InsertStreamBytes(bytes, kDenseSampleCountAt + 4, StreamFloats(samples));
    ReadObjectBytes(*clip, bytes);
    for (const std::string& path : paths)
    {
        GenericBinding position;
        position.path = path.empty() ? 0 : HashBindingText(path.c_str());
        position.attribute = 1;
        position.classID = UInt16(ClassID(Transform));
        clip->GetBindingConstant().genericBindings.push_back(position);
    }
    for (float time : eventTimes)
        LegacyAnimationTesting::AddEvent(*clip, time, "OnStep");
    return clip;
}

// The same for one transform.
inline AnimationClip* NewMovingClip(const char* path, Vector3f from, Vector3f to, const std::vector<float>& eventTimes)
{
    return NewMovingClip({std::string(path)}, {from}, {to}, eventTimes);
}
} // namespace AnimatorTestClips
