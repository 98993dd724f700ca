/*
 * Turns one byte string into an AnimationClip and drives it through loading, queries, event
 * dispatch and a round trip in a single call. RunAnimationClipFuzzInput fills the clip through one
 * of three transfer classes, calls PostLoad before the first query, and adds what it finds to a
 * float that it returns, so the values read are used. SumMuscleClip supplies the muscle clip's
 * share, and CountEvent is the event dispatch while events fire. Both clips made on the way are
 * destroyed before the return.
 */
#pragma once
// One fuzz input read as a stored animation clip, as the engine uses loaded clips. The first byte
// picks the reader (native, byte-swapped, or converting with the clip's own tree, native or
// swapped); the rest is the clip's stream. The clip is then queried, its events walked, its muscle
// clip's arrays read end to end, and it is written and read back. Used by the fuzz target
// (FuzzAnimationClip.cpp) and by the test that replays its seeds.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/MemoryCacheWriter.h"

#include <cstddef>
#include <cstdint>

namespace AnimationClipFuzzingDetail
{
// Each loop is bounded by the count stored next to its array, so a count that disagrees with its
// array shows up here as a bad read. The clip and its binding are optional and skipped when null.
inline float SumMuscleClip(const kinovar::ClipMuscleConstant& muscle)
{
    float sum = muscle.m_StopTime;
    for (UInt32 i = 0; i < muscle.m_ValueArrayDeltaSize; ++i)
        sum += muscle.m_ValueArrayDelta[i].m_Stop;
    for (UInt32 i = 0; i < muscle.m_ValueArrayReferencePoseSize; ++i)
        sum += muscle.m_ValueArrayReferencePose[i];
    if (const kinovar::Clip* clip = muscle.m_Clip.Get())
    {
        // Only the lowest bit of each streamed word is added, 0 or 1, which still touches every
        // word.
        for (UInt32 i = 0; i < clip->m_StreamedClip.dataSize; ++i)
            sum += float(clip->m_StreamedClip.data[i] & 1);
        for (UInt32 i = 0; i < clip->m_DenseClip.m_SampleArraySize; ++i)
            sum += clip->m_DenseClip.m_SampleArray[i];
        for (UInt32 i = 0; i < clip->m_ConstantClip.dataSize; ++i)
            sum += clip->m_ConstantClip.data[i];
        if (const kinovar::ValueArrayConstant* values = clip->m_Binding.Get())
        {
            for (UInt32 i = 0; i < values->m_ValueArraySize; ++i)
                sum += float(values->m_ValueArray[i].m_Type);
        }
    }
    return sum;
}

// Keeps no count: it only reads the event's name and returns whether there is one. The clip and
// the component are ignored, so firing with a null component is fine for this dispatch.
inline bool CountEvent(const AnimationClip&, AnimationEvent& event, Orvex::Component*)
{
    return !event.functionName.empty();
}
} // namespace AnimationClipFuzzingDetail

inline float RunAnimationClipFuzzInput(const uint8_t* data, size_t size)
{
    using namespace AnimationClipFuzzingDetail;
    if (size == 0)
        return 0.0F;
    // Only the two lowest bits count: bit 0 asks for swapped bytes, bit 1 for the converting
    // reader. A first byte of 7 gives mode 3, converting and swapped; 4 gives mode 0, a plain
    // native read.
    const int mode = data[0] & 3;
    const bool swapped = (mode & 1) != 0;
    // An input of one byte leaves this array empty, and the clip is then read from a stream of
    // length 0.
    dynamic_array<UInt8> bytes(data + 1, data + size, kMemTempAlloc);
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
    MemoryCacheReader cache(bytes);
    if (mode >= 2)
    {
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        clip->BuildTypeTree(builder);
        ConvertingReadTransfer transfer(swapped ? UInt32(kSwapEndianess) : 0u, kMemTempAlloc, tree.Root(), 0,
                                        UInt32(bytes.size()));
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(bytes.size()));
        clip->ReadConverting(transfer);
        transfer.GetCachedReader().EndReading();
    }
    else if (swapped)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(bytes.size()));
        clip->ReadBinarySwapped(transfer);
        transfer.GetCachedReader().EndReading();
    }
    else
    {
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(bytes.size()));
        clip->ReadBinary(transfer);
        transfer.GetCachedReader().EndReading();
    }
    clip->PostLoad(kPostLoadFromFile);

    const std::pair<float, float> range = clip->GetRange();
    float sum = range.first + range.second + clip->GetApparentSpeed() + (clip->IsHumanMotion() ? 1.0F : 0.0F);
    if (kinovar::ClipMuscleConstant* muscle = clip->GetMuscleClip())
        sum += SumMuscleClip(*muscle);
    // The dispatch is shared state, so the previous one is put back after firing; otherwise later
    // code in the same process would still call CountEvent.
    const AnimationEventDispatch previous = GetAnimationEventDispatch();
    SetAnimationEventDispatch(&CountEvent);
    // The span is widened by one at both ends so that events lying exactly on the range's limits
    // are inside it. A range of 0 to 2 is fired from -1 to 3, then from 3 back to -1.
    clip->FireAnimationEvents(range.first - 1.0F, range.second + 1.0F, nullptr, nullptr, nullptr, false);
    clip->FireAnimationEvents(range.second + 1.0F, range.first - 1.0F, nullptr, nullptr, nullptr, true);
    SetAnimationEventDispatch(previous);

    // What was read writes and reads back.
    dynamic_array<UInt8> written(kMemTempAlloc);
    MemoryCacheWriter writerCache(written);
    // The writer has no swap flag, so the copy is read with the plain reader whichever mode the
    // input chose.
    BinaryWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(writerCache);
    clip->WriteBinary(writer);
    writer.GetCachedWriter().CompleteWriting();
    AnimationClip* copy =
        static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
    MemoryCacheReader copyCache(written);
    BinaryReadTransfer reader(0, kMemTempAlloc);
    reader.GetCachedReader().InitRead(copyCache, 0, UInt32(written.size()));
    copy->ReadBinary(reader);
    reader.GetCachedReader().EndReading();
    sum += float(copy->GetRotationCurves().size());
    DestroySingleObject(copy);
    DestroySingleObject(clip);
    return sum;
}
